#pragma once

#include "ui/DialogOpener.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class UIEditArtworkScreen;

// Share or save the viewer's artwork; both go back to the viewer. It stays
// open until its close control is used.
class PopupExportImage : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupExportImageController)
    QML_UNCREATABLE("made by OpenDialog")
public:
    explicit PopupExportImage(QObject* parent = nullptr);
    ~PopupExportImage() override;

    void Init(UIEditArtworkScreen* screen) { uIEditArtworkScreen = screen; }

    Q_INVOKABLE void OnShareImage();
    Q_INVOKABLE void OnDownloadImage();
    Q_INVOKABLE void OnClosePopup();

    QPointer<UIEditArtworkScreen> uIEditArtworkScreen;

protected:
    void Start() override {}
};

} // namespace Tavelo
