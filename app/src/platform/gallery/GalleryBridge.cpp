/*
 * Hands out the gallery bridge in use and decodes picture files. A bridge given to setInstance()
 * takes precedence over the desktop one, which is built on the first call that needs it.
 */
#include "platform/gallery/GalleryBridge.h"

#include "platform/Log.h"
#include "platform/gallery/DesktopGalleryBridge.h"

#include <QImageReader>

namespace Tavelo {

namespace {

GalleryBridge*& current() {
    static GalleryBridge* bridge = nullptr;
    return bridge;
}

} // namespace

GalleryBridge& GalleryBridge::instance() {
    if (current())
        return *current();
    static DesktopGalleryBridge desktop;
    return desktop;
}

void GalleryBridge::setInstance(GalleryBridge* bridge) {
    current() = bridge;
}

std::optional<Picture> GalleryBridge::LoadImageAtPath(const QString& path) {
    QImageReader reader(path);
    QImage image;
    if (!reader.read(&image)) {
        // The caller sees only nullopt, so the decoder's reason is kept in the log.
        Log::warning(
            QStringLiteral("Picture %1 could not be read: %2").arg(path, reader.errorString()));
        return std::nullopt;
    }
    return Picture(std::move(image));
}

} // namespace Tavelo
