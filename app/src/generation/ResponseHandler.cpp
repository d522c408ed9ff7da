// What a finished job leaves behind: its decoded pictures written with their
// thumbnails, shown in the preview window and kept as artworks.

#include "core/AppManager.h"
#include "core/UserData.h"
#include "generation/ArtworkStore.h"
#include "generation/GenerationPipeline.h"
#include "platform/DataFolder.h"
#include "platform/Dates.h"
#include "platform/Guid.h"

#include <QDir>
#include <QFile>

namespace Tavelo {

namespace {

const QString FILE_PREFIX = QStringLiteral("file://");

} // namespace

bool GenerationPipeline::ShowsInputPicture(RequestType requestType) {
    return requestType == RequestType::INPAINT || requestType == RequestType::IMG2IMG ||
           requestType == RequestType::POSE;
}

void GenerationPipeline::HandleResponseComplete(RequestType requestType,
                                                const ReplyPictures::Decoded& decoded) {
    // The artworks keep a copy: later edits of the live configuration must
    // not reach them.
    const auto artworks =
        keepPictures(*AppManager::instance()->getPromptConfig(requestType), decoded, nullptr);
    if (auto* store = ArtworkStore::instance())
        store->keepArtworks(artworks);
}

std::vector<Artwork> GenerationPipeline::keepPictures(const PromptConfig& config,
                                                      const ReplyPictures::Decoded& decoded,
                                                      GenerationJob* job) {
    std::vector<Artwork> kept;
    auto* app = AppManager::instance();
    const UserData* user = app->userData.get();
    const QString uid = user ? user->uid : QStringLiteral("");
    const QString username = user ? user->username : QStringLiteral("");
    const QDir folder(DataFolder::path());
    app->previewArtworkList.clear();
    const bool single = decoded.considered == 1;
    for (const auto& [n, bytes, picture, thumbnailJpeg] : decoded.pictures) {
        const QString imagePath = folder.filePath(QStringLiteral("image_%1.jpg").arg(n));
        const QString thumbnailPath = folder.filePath(QStringLiteral("thumbnail_%1.jpg").arg(n));
        // The files are the picture from here on: a file the write could not
        // replace still holds an earlier job's picture, which must not be
        // shown or kept as this one (writeBytes has logged why).
        if (!DataFolder::writeBytes(imagePath, bytes) ||
            !DataFolder::writeBytes(thumbnailPath, thumbnailJpeg))
            continue;
        app->outputTextureList.append(picture);
        QString imageUrl = FILE_PREFIX + imagePath;
        QString thumbnailUrl = FILE_PREFIX + thumbnailPath;
        const QString id = newGuid();
        const int seed = n < decoded.seeds.size() ? decoded.seeds[n] : decoded.seed;
        // Picture 0 of a batch is the server's grid of the whole batch: shown,
        // never kept. A kept picture is shown from the artwork's own files,
        // so that what is sent on from the viewer outlives the next job.
        if ((single || n > 0) && ArtworkStore::instance()) {
            if (auto own =
                    ArtworkStore::instance()->ownCopy(id, imageUrl, thumbnailUrl, picture.width(),
                                                      picture.height(), seed, config, false)) {
                imageUrl = own->imageUrl;
                thumbnailUrl = own->thumbnailUrl;
                if (job)
                    job->addArtwork(id, thumbnailUrl);
                kept.push_back(std::move(*own));
            }
        }
        app->previewArtworkList.emplace_back(id, uid, username, Dates::now(), picture.width(),
                                             picture.height(), QStringLiteral(""), imageUrl,
                                             thumbnailUrl, seed, config, false);
    }
    app->previewArtworkIndex = 0;
    if (ShowsInputPicture(config.requestType)) {
        const QString input = FILE_PREFIX + config.imageInputPath.value_or(QString());
        app->previewArtworkList.emplace(app->previewArtworkList.begin(), QStringLiteral(""),
                                        QStringLiteral(""), QStringLiteral(""), Dates::now(),
                                        config.width, config.height, QStringLiteral(""), input,
                                        input, 0, config, false);
        app->previewArtworkIndex = 1;
    }
    return kept;
}

std::vector<Artwork> GenerationPipeline::unshownArtworks(GenerationJob* job,
                                                         const ReplyPictures::Decoded& decoded) {
    std::vector<Artwork> kept;
    auto* store = ArtworkStore::instance();
    if (!store)
        return kept;
    // Files of the job's own: the scratch files may be what the viewer shows.
    const QDir folder(DataFolder::path());
    const bool single = decoded.considered == 1;
    for (const auto& [n, bytes, picture, thumbnailJpeg] : decoded.pictures) {
        if (!single && n == 0)
            continue; // the grid of the batch
        const QString imagePath = folder.filePath(job->id() + QStringLiteral("_%1.jpg").arg(n));
        const QString thumbnailPath =
            folder.filePath(job->id() + QStringLiteral("_t%1.jpg").arg(n));
        const int seed = n < decoded.seeds.size() ? decoded.seeds[n] : decoded.seed;
        if (DataFolder::writeBytes(imagePath, bytes) &&
            DataFolder::writeBytes(thumbnailPath, thumbnailJpeg)) {
            const QString id = newGuid();
            if (auto own =
                    store->ownCopy(id, FILE_PREFIX + imagePath, FILE_PREFIX + thumbnailPath,
                                   picture.width(), picture.height(), seed, job->config(), false)) {
                job->addArtwork(id, own->thumbnailUrl);
                kept.push_back(std::move(*own));
            }
        }
        QFile::remove(imagePath);
        QFile::remove(thumbnailPath);
    }
    return kept;
}

} // namespace Tavelo
