#pragma once

#include "platform/Picture.h"

#include <QString>
#include <functional>
#include <optional>

namespace Tavelo {

// The phone's photo gallery as the app reaches it. Picking answers at once
// with the permission the user gave, and later (on the main thread) with the
// picked file or, when the user cancelled, with none.
class GalleryBridge {
public:
    enum class Permission { Denied, Granted, Ask };
    using PickCallback = std::function<void(std::optional<QString> path)>;

    virtual ~GalleryBridge() = default;

    // One picture whose type matches `mimeType` ("image/*").
    virtual Permission PickImage(PickCallback callback, const QString& title,
                                 const QString& mimeType) = 0;

    // The bridge in use: the desktop form unless a test set another.
    static GalleryBridge& instance();
    // Null restores the desktop form; the caller keeps ownership.
    static void setInstance(GalleryBridge* bridge);

    // The picture in that file at full size; none when it is not a picture
    // or cannot be decoded within the decoder's memory limit.
    static std::optional<Picture> LoadImageAtPath(const QString& path);
};

} // namespace Tavelo
