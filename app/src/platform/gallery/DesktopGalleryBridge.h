#pragma once

#include "platform/gallery/GalleryBridge.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace Tavelo {

// The answer of one open file dialog, handed on to the pick's callback once.
class GalleryPickAnswer : public QObject {
    Q_OBJECT
public:
    GalleryPickAnswer(GalleryBridge::PickCallback callback, QObject* parent);

    Q_INVOKABLE void picked(const QUrl& file);
    Q_INVOKABLE void cancelled();

private:
    void answer(std::optional<QString> path);
    GalleryBridge::PickCallback m_callback;
};

// The desktop's file dialog in place of the gallery, filtered to pictures.
// A desktop asks no permission, so every pick is granted. The dialog is the
// Qt Quick one: the platform's own file chooser wherever the platform theme
// offers it.
class DesktopGalleryBridge : public GalleryBridge {
public:
    Permission PickImage(PickCallback callback, const QString& title,
                         const QString& mimeType) override;

private:
    QPointer<QObject> m_dialog; // the open dialog; one at a time
};

} // namespace Tavelo
