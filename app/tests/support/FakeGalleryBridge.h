#pragma once

#include "platform/gallery/GalleryBridge.h"

namespace Tavelo {

// The gallery in tests: answers each pick with the permission and file it
// was told, the file (or the cancel) on the next call to answerPending() or
// at once when `answerAtOnce` is set. Installs itself while it lives.
class FakeGalleryBridge : public GalleryBridge {
public:
    FakeGalleryBridge() { setInstance(this); }
    ~FakeGalleryBridge() override { setInstance(nullptr); }

    Permission PickImage(PickCallback callback, const QString& title,
                         const QString& mimeType) override {
        ++picks;
        lastMimeType = mimeType;
        lastTitle = title;
        if (permission != Permission::Denied)
            pending = std::move(callback);
        if (answerAtOnce)
            answerPending();
        return permission;
    }

    // The file of the pick under way, or a cancel when `file` is none.
    void answerPending() {
        if (pending)
            std::exchange(pending, {})(file);
    }

    Permission permission = Permission::Granted;
    std::optional<QString> file; // none: the user cancels
    bool answerAtOnce = true;
    int picks = 0;
    QString lastMimeType;
    QString lastTitle;
    PickCallback pending;
};

} // namespace Tavelo
