// Importing a picture file of the device as a published artwork: its scratch
// files, then the settings it carries.

#include "core/AppManager.h"
#include "generation/ArtworkStore.h"
#include "generation/Thumbnails.h"
#include "platform/DataFolder.h"
#include "platform/Guid.h"
#include "platform/Log.h"

namespace Tavelo {

void ArtworkStore::HandleLocalFile(const QString& filename, ImportDone done) {
    Log::info(QStringLiteral("HandleLocalFile ") + filename, Log::generation());
    auto finish = [&done](const QString& failure) {
        if (!failure.isEmpty())
            Log::error(QStringLiteral("HandleLocalFile: ") + failure, Log::generation());
        if (done)
            done(failure);
    };
    const auto bytes = DataFolder::readBytes(filename);
    const auto picture = bytes ? Picture::decode(*bytes) : std::nullopt;
    if (!picture) {
        finish(QStringLiteral("%1 is not a picture").arg(filename));
        return;
    }
    if (auto* app = AppManager::instance())
        app->outputTextureList.append(*picture);
    const Picture thumbnail =
        Thumbnails::resizeTexture(*picture, Thumbnails::MAX_WIDTH, Thumbnails::MAX_HEIGHT);
    const QString imagePath = DataFolder::filePath(QStringLiteral("image_local.jpg"));
    const QString thumbnailPath = DataFolder::filePath(QStringLiteral("thumbnail_local.jpg"));
    if (!DataFolder::writeBytes(imagePath, *bytes) ||
        !DataFolder::writeBytes(thumbnailPath, thumbnail.encodeJpeg(Thumbnails::JPEG_QUALITY))) {
        finish(QStringLiteral("its copy could not be written to the app's storage"));
        return;
    }
    finish(QStringLiteral("reading a picture's settings is not available yet"));
}

} // namespace Tavelo
