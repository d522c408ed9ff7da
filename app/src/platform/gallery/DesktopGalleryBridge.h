#pragma once

#include "platform/gallery/GalleryBridge.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace Tavelo {

// The answer of one open file dialog, handed on to the pick's callback once:
// the picked file, or none when the dialog was cancelled or went away in any
// other way (closed unanswered, destroyed).
class GalleryPickAnswer : public QObject {
    Q_OBJECT
public:
    GalleryPickAnswer(GalleryBridge::PickCallback callback, QObject* parent);
    ~GalleryPickAnswer() override;

    Q_INVOKABLE void picked(const QUrl& file);
    Q_INVOKABLE void cancelled();
    // The dialog is no longer shown. Its accept or reject may follow at once
    // (a dialog hides before it reports), so the cancel waits for them.
    Q_INVOKABLE void hidden();

    bool answered() const { return !m_callback; }

private:
    void answer(std::optional<QString> path);
    GalleryBridge::PickCallback m_callback;
};

// The desktop's file dialog in place of the gallery, filtered to pictures and
// opened in the pictures folder, as a child of the app's window. A desktop
// asks no permission, so every pick is granted. The dialog is the Qt Quick
// one: the platform's own file chooser wherever the platform theme offers it.
class DesktopGalleryBridge : public GalleryBridge {
public:
    Permission PickImage(PickCallback callback, const QString& title,
                         const QString& mimeType) override;

private:
    QPointer<GalleryPickAnswer> m_pending; // the open dialog's; one at a time
};

} // namespace Tavelo
