// What a finished job leaves behind: its pictures decoded, written with their
// thumbnails, shown in the preview window and kept as artworks.

#include "accounts/UserData.h"
#include "core/AppManager.h"
#include "generation/ArtworkStore.h"
#include "generation/GenerationPipeline.h"
#include "generation/Thumbnails.h"
#include "platform/Base64.h"
#include "platform/DataFolder.h"
#include "platform/Dates.h"
#include "platform/Guid.h"
#include "platform/Log.h"

#include <QDir>

namespace Tavelo {

namespace {

const QString FILE_PREFIX = QStringLiteral("file://");

} // namespace

bool GenerationPipeline::ShowsInputPicture(RequestType requestType) {
    return requestType == RequestType::INPAINT || requestType == RequestType::IMG2IMG ||
           requestType == RequestType::POSE;
}

void GenerationPipeline::HandleResponseComplete(RequestType requestType,
                                                AiData::StableDiffusionImageData& data) {
    auto* app = AppManager::instance();
    // The artworks keep a copy: later edits of the live configuration must
    // not reach them.
    const PromptConfig config = *app->getPromptConfig(requestType);
    const UserData* user = app->userData.get();
    const QString uid = user ? user->uid : QStringLiteral("");
    const QString username = user ? user->username : QStringLiteral("");
    const int seed = data.parameters ? data.parameters->seed : 0;
    const QDir folder(DataFolder::path());
    app->previewArtworkList.clear();
    std::vector<std::string> images =
        data.images ? std::move(*data.images) : std::vector<std::string>();
    data.images.reset();
    const bool single = images.size() == 1;
    for (std::size_t n = 0; n < images.size(); ++n) {
        const auto bytes = Base64::decode(images[n]);
        std::string().swap(images[n]); // the text is done with
        const auto picture = bytes ? Picture::decode(*bytes) : std::nullopt;
        if (!picture) {
            Log::error(QStringLiteral("Picture %1 of the job is not a PNG or JPEG picture").arg(n),
                       Log::generation());
            continue;
        }
        const Picture thumbnail =
            Thumbnails::resizeTexture(*picture, Thumbnails::MAX_WIDTH, Thumbnails::MAX_HEIGHT);
        const QString imagePath = folder.filePath(QStringLiteral("image_%1.jpg").arg(n));
        const QString thumbnailPath = folder.filePath(QStringLiteral("thumbnail_%1.jpg").arg(n));
        // The files are the picture from here on: a file the write could not
        // replace still holds an earlier job's picture, which must not be
        // shown or kept as this one (writeBytes has logged why).
        if (!DataFolder::writeBytes(imagePath, *bytes) ||
            !DataFolder::writeBytes(thumbnailPath, thumbnail.encodeJpeg(Thumbnails::JPEG_QUALITY)))
            continue;
        app->outputTextureList.append(*picture);
        const QString imageUrl = FILE_PREFIX + imagePath;
        const QString thumbnailUrl = FILE_PREFIX + thumbnailPath;
        const QString id = newGuid();
        app->previewArtworkList.emplace_back(id, uid, username, Dates::now(), picture->width(),
                                             picture->height(), QStringLiteral(""), imageUrl,
                                             thumbnailUrl, seed, config, false);
        // Picture 0 of a batch is the server's grid of the whole batch: shown,
        // never kept.
        if ((single || n > 0) && ArtworkStore::instance())
            ArtworkStore::instance()->AddMyArtwork(id, imageUrl, thumbnailUrl, picture->width(),
                                                   picture->height(), seed, config, false);
    }
    app->previewArtworkIndex = 0;
    if (ShowsInputPicture(requestType)) {
        const QString input = FILE_PREFIX + config.imageInputPath.value_or(QString());
        app->previewArtworkList.emplace(app->previewArtworkList.begin(), QStringLiteral(""),
                                        QStringLiteral(""), QStringLiteral(""), Dates::now(),
                                        config.width, config.height, QStringLiteral(""), input,
                                        input, 0, config, false);
        app->previewArtworkIndex = 1;
    }
}

} // namespace Tavelo
