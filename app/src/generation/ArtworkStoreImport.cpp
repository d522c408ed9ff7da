// Importing a picture file of the device as a published artwork: its scratch
// files, then the settings it carries, read back by a diffusion server.

#include "core/AppManager.h"
#include "core/RemoteConfigManager.h"
#include "generation/ArtworkStore.h"
#include "generation/BackEndCalls.h"
#include "generation/GenerationInfotext.h"
#include "generation/GenerationPipeline.h"
#include "generation/PictureFileText.h"
#include "generation/PictureSettings.h"
#include "generation/PictureSettingsReader.h"
#include "generation/ReplyPictures.h"
#include "generation/RequestDescription.h"
#include "generation/Thumbnails.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Guid.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/ServerAddresses.h"

#include <QFileInfo>

namespace Tavelo {

namespace {

const QString FILE_PREFIX = QStringLiteral("file://");

// The single way an import ends: an empty `failure` means success and logs nothing, yet `done` is
// still called with it. A caller may pass no callback, hence the test before the call.
void report(const ArtworkStore::ImportDone& done, const QString& failure) {
    if (!failure.isEmpty())
        Log::error(QStringLiteral("HandleLocalFile: ") + failure, Log::generation());
    if (done)
        done(failure);
}

// The file's bytes when it is a picture the import takes, else none with
// the reason in `problem`.
std::optional<QByteArray> importableBytes(const QString& filename, QString& problem) {
    // A missing file has size 0 for QFileInfo, so it passes this test and is left to the readers
    // below to refuse.
    const QFileInfo file(filename);
    if (file.size() > ArtworkStore::MAX_IMPORT_FILE_BYTES) {
        // The shift turns bytes into whole MiB, rounded down: 3,500,000 bytes are shown as 3.
        problem = QStringLiteral("The picture file is %1 MiB; at most %2 MiB can be imported")
                      .arg(file.size() >> 20)
                      .arg(ArtworkStore::MAX_IMPORT_FILE_BYTES >> 20);
        return std::nullopt;
    }
    // Read on the device first: a picture without settings is refused before
    // it is sent anywhere.
    const auto settings = PictureSettingsReader::readFile(filename);
    if (!settings) {
        problem = settings.message();
        return std::nullopt;
    }
    // `problem` is written only when a step fails; on success it goes back as it came, free for
    // the caller's next step to fill.
    auto bytes = DataFolder::readBytes(filename);
    if (!bytes)
        problem = QStringLiteral("The picture file cannot be read");
    return bytes;
}

void logFields(const GenerationInfotext& info) {
    const auto line = [](const char* prefix, const QString& value) {
        Log::info(QLatin1String(prefix) + value, Log::generation());
    };
    // Takes any of the optional number fields, so that a value the text lacks shows as "(none)"
    // and can be told from a real 0.
    const auto number = [](const auto& value) {
        return value ? QString::number(*value) : QStringLiteral("(none)");
    };
    line("prompt= ", info.prompt);
    line("negativePrompt= ", info.negativePrompt);
    line("steps= ", number(info.steps));
    line("sampler= ", info.sampler.value_or(QStringLiteral("(none)")));
    line("cfgScale= ", number(info.cfgScale));
    line("seed= ", number(info.seed));
    line("model_name= ", info.model.value_or(QStringLiteral("(none)")));
}

} // namespace

// Does the local part of an import at once and leaves the server's part to a routine. A failure up
// to the scratch files calls `done` before this method returns; later outcomes reach it from the
// routine.
void ArtworkStore::HandleLocalFile(const QString& filename, ImportDone done) {
    Log::info(QStringLiteral("HandleLocalFile ") + filename, Log::generation());
    QString problem;
    const auto bytes = importableBytes(filename, problem);
    // Decoding runs only on bytes that passed the checks, so `problem` holds the reason of
    // whichever of the two steps failed.
    const auto picture =
        bytes ? ReplyPictures::pictureOf(*bytes, ReplyLimits{}, problem) : std::nullopt;
    if (!picture) {
        // With bytes at hand the reason came from decoding and is a fragment that continues "The
        // picture "; without them it is already a full sentence from importableBytes.
        report(done, bytes ? QStringLiteral("The picture ") + problem : problem);
        return;
    }
    if (auto* app = AppManager::instance())
        app->outputTextureList.append(*picture);
    const Picture thumbnail =
        Thumbnails::resizeTexture(*picture, Thumbnails::MAX_WIDTH, Thumbnails::MAX_HEIGHT);
    // Both names are fixed, so an import writes over the scratch files of the one before. The
    // image copy keeps the source's bytes unchanged, whatever their format, despite its .jpg name;
    // only the thumbnail is encoded as JPEG here.
    const QString imagePath = DataFolder::filePath(QStringLiteral("image_local.jpg"));
    const QString thumbnailPath = DataFolder::filePath(QStringLiteral("thumbnail_local.jpg"));
    if (!DataFolder::writeBytes(imagePath, *bytes) ||
        !DataFolder::writeBytes(thumbnailPath, thumbnail.encodeJpeg(Thumbnails::JPEG_QUALITY))) {
        report(done, QStringLiteral("The picture could not be copied into the app's storage"));
        return;
    }
    // The request gets the original path for reading the settings, while the URLs name the copies,
    // which must exist by now because the artwork will be stored with them.
    Engine::instance().startRoutine(
        this, MakePngInfoRequest(filename, newGuid(), FILE_PREFIX + imagePath,
                                 FILE_PREFIX + thumbnailPath, picture->width(), picture->height(),
                                 std::move(done)));
}

// Parameters are taken by value because this is a coroutine: its frame keeps them across each
// co_await, whereas references could outlive the caller's temporaries.
Routine ArtworkStore::MakePngInfoRequest(QString imageInputPath, QString id, QString imageUrl,
                                         QString thumbnailUrl, int width, int height,
                                         ImportDone done) {
    auto image = readPictureFileAsBase64(imageInputPath, QStringLiteral("imported"));
    if (!image) {
        report(done, image.message());
        co_return;
    }
    PngInfoParameters parameters;
    parameters.image = std::move(image).value();
    const QByteArray body = QByteArray::fromStdString(parameters.toJsonText());
    Log::info(replyForLog(body), Log::generation());
    // The result is not looked at: the import goes on even when this copy of the request cannot be
    // written.
    DataFolder::writeBytes(DataFolder::path() + QStringLiteral("/request.txt"), body);

    GenerationPipeline::Call call;
    // Either branch leaves its outcome in `call`, so the failure and success handling below serves
    // both routes.
    if (RemoteConfigManager::GetValueBoolean(GenerationPipeline::LOCAL_DOCKER_KEY)) {
        // A diffusion server has no accounts: the user's token stays with
        // the back end that checks it.
        auto headers = BackEndCalls::requestHeaders(QString());
        // Relies on requestHeaders putting "Authorization" last. Another order there would drop a
        // different header and send an empty Bearer value.
        headers.removeLast();
        call.request = WebRequest::post(
            BackEndCalls::pngInfoUrl(ServerAddresses::diffusionServer()), body, headers);
        call.request->limitReplyBytes(ReplyLimits{}.replyBytes);
        co_await *call.request;
        // This route bypasses the pipeline, so the error is copied by hand; the shared failure
        // code below builds its message from call.error.
        if (!call.succeeded())
            call.error = call.request->error();
    } else {
        auto* pipeline = GenerationPipeline::instance();
        if (!pipeline) {
            report(done, QStringLiteral("The generation back end is not available"));
            co_return;
        }
        co_await pipeline->PostWithFreshToken(QLatin1String(BackEndCalls::PATH_PNG_INFO), body,
                                              call);
    }
    if (!call.succeeded()) {
        GenerationPipeline::logFailure(call, true);
        // The reply's body is logged only when there is a request to take it from; the error text
        // is reported either way.
        if (call.request)
            Log::error(replyForLog(call.request->bytes()), Log::generation());
        if (auto* app = AppManager::instance())
            app->server_error_msg = call.error;
        report(done,
               QStringLiteral("The server could not read the picture's settings: ") + call.error);
        co_return;
    }
    const QByteArray reply = call.request->bytes();
    Log::info(QStringLiteral("response= ") + replyForLog(reply), Log::generation());
    // HandlePngInfoResponse returns an empty string on success, which is just what `report` takes
    // as success.
    report(done,
           HandlePngInfoResponse(imageInputPath, reply, id, imageUrl, thumbnailUrl, width, height));
}

// Turns the server's answer into a stored artwork and returns the reason when it cannot, else an
// empty string. Width and height are those of the decoded picture, not of a "Size" entry in the
// settings text.
QString ArtworkStore::HandlePngInfoResponse(const QString& imageInputPath,
                                            const QByteArray& responseJson, const QString& id,
                                            const QString& imageUrl, const QString& thumbnailUrl,
                                            int width, int height) {
    const auto reply =
        parseJson(std::string_view(responseJson.constData(), std::size_t(responseJson.size())));
    const auto found = reply && reply->is_object() ? reply->find("info") : Json::const_iterator{};
    // The order matters: `found` belongs to `reply` only when that is an object, and nlohmann
    // iterators of different values must not be compared. An answer of [] stops at is_object, {}
    // at the end() test and {"info": 5} at is_string.
    if (!reply || !reply->is_object() || found == reply->end() || !found->is_string())
        return QStringLiteral("The server's answer is not the JSON of a picture's settings");
    const QString info = QString::fromStdString(found->get<std::string>());
    Log::info(QStringLiteral("info= ") + info, Log::generation());
    if (info.trimmed().isEmpty())
        return PictureSettingsReader::NO_SETTINGS;
    // A cross-check that only warns: the server's text is used in any case, and a failed second
    // reading skips the comparison. The match is exact, so a differing blank counts too.
    const auto onDevice = PictureSettingsReader::readFile(imageInputPath);
    if (onDevice && onDevice.value() != info)
        Log::warning(QStringLiteral("The server read other settings than the app: ") +
                         replyForLog(onDevice.value().toUtf8()),
                     Log::generation());
    // For example "a cat", a line break and "Steps: 20, Sampler: Euler a, Seed: 5" give the prompt
    // "a cat", 20 steps, that sampler and seed 5; cfgScale and model stay empty for importedConfig
    // to deal with.
    const auto fields = GenerationInfotext::read(info);
    logFields(fields);
    const PromptConfig config = PictureSettings::importedConfig(fields, AiData::Instance());
    if (!AddMyArtwork(id, imageUrl, thumbnailUrl, width, height, config.seed, config, true))
        return QStringLiteral("The picture's copy in the app's storage is missing");
    return QString();
}

} // namespace Tavelo
