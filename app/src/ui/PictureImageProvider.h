#pragma once

#include <QQuickImageProvider>

namespace Tavelo {

// Serves the textures of UIPicture objects to QML ("image://mureva/<id>/<revision>").
class PictureImageProvider : public QQuickImageProvider {
public:
    PictureImageProvider()
        : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace Tavelo
