#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class LoadImageFromURL;
class UIPicture;

// Fills a picture with the signed-in user's profile picture through the
// remote picture loader (and its cache), once, when it starts; nothing when
// nobody is signed in or the user has no picture.
class ImageUserProfile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("placed by a screen's controller")
public:
    explicit ImageUserProfile(UIPicture* picture, QObject* parent = nullptr);

    void Start();

    UIPicture* image;
    LoadImageFromURL* loadImageFromURL;
};

} // namespace Tavelo
