/*
 * Replaces placeholder addresses with stored pictures: registerRoutes reads the configuration,
 * links what the object store already holds and hands the rest to one background thread. That
 * thread takes the pictures one at a time through the diffusion server, the object store and a
 * rewrite of the configuration. The HTTP client's callback and the destructor reach it through
 * mutex_ and wake_, by filling reply_ or setting stopping_. The thread uses publicUrl_, config_
 * and client_ without the lock, so they must be set before it starts.
 */
#include "catalog/CatalogPainter.h"

#include "GenerationSettings.h"
#include "HttpClient.h"
#include "catalog/CatalogPictures.h"
#include "config/RemoteConfig.h"
#include "mureva/common/Base64.h"
#include "mureva/common/Log.h"
#include "storage/DownloadLink.h"
#include "storage/ObjectPath.h"
#include "storage/ObjectStore.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tavelo::catalog {

namespace {

using namespace std::chrono_literals;
using mureva::common::logError;
using mureva::common::logInfo;
using mureva::common::logWarning;

constexpr const char* category = "tavelo.catalog";
// Small and portrait, like the catalog's cards; enough steps to look finished.
constexpr int width = 256, height = 384, steps = 20;
// The pauses run 250 ms, 500 ms, 1 s and so on up to 16 s; the next doubling would give 32 s, so
// the cap holds it and all later ones at 30 s.
constexpr std::chrono::milliseconds firstRetry = 250ms, longestRetry = 30s;
// A real web UI may load the checkpoint first; that can take minutes.
constexpr std::chrono::milliseconds paintTimeout = 300s;
// The literal has no zero byte inside, so the view built from it spans all eight bytes of the
// signature.
constexpr std::string_view pngSignature = "\x89PNG\r\n\x1a\n";

// The API path is appended with its own leading slash, so a base ending in one or more slashes
// would give a doubled one.
std::string withoutTrailingSlash(std::string url) {
    while (url.ends_with('/'))
        url.pop_back();
    return url;
}

std::string txt2imgBody(const CatalogPicture& picture) {
    nlohmann::ordered_json body = {{"prompt", picture.prompt}, {"negative_prompt", ""},
                                   {"seed", picture.seed},     {"width", width},
                                   {"height", height},         {"steps", steps},
                                   {"batch_size", 1},          {"n_iter", 1}};
    // Without a checkpoint the request names none, and the server paints with the model it has
    // selected.
    if (!picture.checkpoint.empty()) {
        body["override_settings"] = {{"sd_model_checkpoint", picture.checkpoint}};
        // The override is meant for this request alone; without the restore, later requests from
        // others would be painted with this picture's checkpoint.
        body["override_settings_restore_afterwards"] = true;
    }
    return body.dump();
}

// The first picture of a txt2img reply, when it is a PNG.
std::optional<std::string> pngOf(const std::string& replyBody) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the next test like any other unexpected reply.
    auto reply = nlohmann::json::parse(replyBody, nullptr, false);
    if (!reply.is_object() || !reply.contains("images") || !reply["images"].is_array() ||
        reply["images"].empty() || !reply["images"][0].is_string())
        return std::nullopt;
    auto png = mureva::common::base64Decode(reply["images"][0].get<std::string>());
    // Valid base64 is not enough: another image format would end up under a path whose name
    // promises PNG.
    if (!png || !png->starts_with(pngSignature))
        return std::nullopt;
    return png;
}

} // namespace

CatalogPainter::CatalogPainter(std::string diffusionServer, cloud::ObjectStore& objects)
    : diffusionServer_(withoutTrailingSlash(std::move(diffusionServer)))
    , objects_(&objects) {}

CatalogPainter::~CatalogPainter() {
    {
        // The flag is set under the mutex, so a thread that has just tested it and is about to
        // sleep cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // There is no thread to join when nothing was left to paint or the configuration could not be
    // read. Otherwise the join must end before the members are destroyed, because the thread uses
    // them.
    if (thread_.joinable())
        thread_.join();
}

std::unique_ptr<cloud::ServiceModule>
CatalogPainter::create(const std::filesystem::path& dataDir,
                       const std::filesystem::path& settingsFile, cloud::ObjectStore& objects) {
    std::filesystem::path file = settingsFile;
    // Only the fallback is tested for existence; a file named by the caller goes to the loader as
    // it is.
    if (file.empty() && std::filesystem::exists(dataDir / "generation.json"))
        file = dataDir / "generation.json";
    auto settings =
        file.empty() ? generation::GenerationSettings{} : generation::loadGenerationSettings(file);
    return std::make_unique<CatalogPainter>(settings.defaultServer, objects);
}

void CatalogPainter::registerRoutes(mureva::common::Router&, cloud::ModuleContext& context) {
    publicUrl_ = context.settings.publicUrl;
    config_ = std::make_unique<cloud::RemoteConfig>(context.settings.dataDir / "config.json");
    std::vector<CatalogPicture> pictures;
    try {
        // Reading throws when the file is not a JSON object of strings. The error ends here,
        // before a client or thread exists, so the server starts without painting.
        pictures = picturesToPaint();
    } catch (const std::exception& error) {
        logError(category, "catalog pictures not looked at").field("reason", error.what());
        return;
    }
    if (pictures.empty())
        return;
    // Must exist before the thread starts, as the first thing paintAll does is send a request.
    client_ = std::make_unique<generation::HttpClient>(1);
    // The list moves into the thread's function object, so the reference paintAll receives stays
    // valid for the whole run.
    thread_ = std::thread([this, pictures = std::move(pictures)] { paintAll(pictures); });
}

// Links what is already stored at the current public address (pictures
// painted before, also those stored just before a crash kept the link from
// being written) and returns the placeholders left to paint.
std::vector<CatalogPicture> CatalogPainter::picturesToPaint() {
    std::vector<CatalogPicture> toPaint;
    std::map<std::string, std::string> replacements;
    for (auto& picture : findCatalogPictures(config_->current().values)) {
        // A placeholder carries no token and can only be looked up by path; a link is looked up by
        // its token, whatever public address it was written with.
        auto stored = picture.placeholder() ? objects_->find(picture.path)
                                            : objects_->findByToken(picture.token);
        // Owner and path must both match, so a link to a user's object, or one whose token belongs
        // to a different path, keeps its address.
        if (stored && stored->owner == owner && stored->path == picture.path) {
            std::string link = cloud::downloadLink(publicUrl_, {stored->token, stored->path});
            if (link != picture.address) {
                logInfo(category, "catalog picture linked").field("path", picture.path);
                replacements[picture.address] = link;
            }
        } else if (!picture.placeholder()) {
            continue; // a link to something else: not ours to change
        } else if (auto problem = cloud::objectPathProblem(picture.path)) {
            logError(category, "catalog picture not painted")
                .field("path", picture.path)
                .field("reason", *problem);
        } else if (cloud::contentTypeFor(picture.path) != "image/png") {
            logError(category, "catalog picture not painted")
                .field("path", picture.path)
                .field("reason", "the diffusion server paints PNG; the name must end in .png");
        } else {
            // A placeholder whose path another owner holds also gets here; paint() gives it up
            // before storing anything.
            toPaint.push_back(std::move(picture));
        }
    }
    replaceAddresses(replacements);
    return toPaint;
}

void CatalogPainter::paintAll(const std::vector<CatalogPicture>& pictures) {
    for (const auto& picture : pictures) {
        // Each picture starts again from the short pause, even if the one before it waited long.
        auto delay = firstRetry;
        bool told = false;
        while (true) {
            std::string problem;
            Attempt attempt = paint(picture, problem);
            if (attempt == Attempt::Stopping)
                return;
            if (attempt == Attempt::Painted) {
                logInfo(category, "catalog picture painted").field("path", picture.path);
                break;
            }
            // Giving up concerns this picture only; the loop goes on to the next, and the
            // placeholder stays in the configuration for the next start.
            if (attempt == Attempt::GiveUp) {
                logError(category, "catalog picture not painted")
                    .field("path", picture.path)
                    .field("reason", problem);
                break;
            }
            // One line per picture, not one per retry, while the server is down.
            mureva::common::LogLine(told ? mureva::common::LogLevel::Debug
                                         : mureva::common::LogLevel::Warning,
                                    category, "catalog picture waits for the diffusion server")
                .field("path", picture.path)
                .field("server", diffusionServer_)
                .field("reason", problem);
            told = true;
            // Returning here leaves the placeholder unchanged, so the next start finds it again.
            if (!pause(delay))
                return;
            delay = std::min(delay * 2, longestRetry);
        }
    }
}

CatalogPainter::Attempt CatalogPainter::paint(const CatalogPicture& picture, std::string& problem) {
    auto reply = txt2img(picture);
    if (!reply)
        return Attempt::Stopping;
    // No delivery or a 5xx status may pass with time, so the request is repeated. A 4xx status, or
    // a 200 without a PNG, is taken as an answer to this very request and ends the attempts.
    if (!reply->delivered || reply->status >= 500) {
        problem = reply->delivered  ? "status " + std::to_string(reply->status)
                  : reply->timedOut ? "no reply in time"
                                    : reply->error;
        return Attempt::RetryLater;
    }
    auto png = reply->status == 200 ? pngOf(reply->body) : std::nullopt;
    if (!png) {
        problem = reply->status == 200 ? "the reply holds no PNG picture"
                                       : "status " + std::to_string(reply->status) + ": " +
                                             reply->body.substr(0, 200);
        return Attempt::GiveUp;
    }
    try {
        // Checked once painted, as late as can be: a user may have taken the
        // path meanwhile, and their object is not ours to replace.
        if (auto existing = objects_->find(picture.path); existing && existing->owner != owner) {
            problem = "the path holds another owner's object";
            return Attempt::GiveUp;
        }
        // Stored first and linked second: the link needs the token that storing returns, and the
        // configuration must not name a picture that is not there yet.
        auto stored = objects_->put(picture.path, owner, *png);
        if (!stored) {
            problem = stored.refusal().message;
            return Attempt::GiveUp;
        }
        replaceAddresses(
            {{picture.address, cloud::downloadLink(publicUrl_, {stored->token, picture.path})}});
    } catch (const std::exception& error) {
        // An exception leaving the thread's function would end the whole process, so a failing
        // store or configuration write becomes a logged refusal.
        problem = error.what();
        return Attempt::GiveUp;
    }
    return Attempt::Painted;
}

// Waits on the client's thread for the reply, or until the server stops.
std::optional<generation::ClientReply> CatalogPainter::txt2img(const CatalogPicture& picture) {
    generation::ClientRequest request;
    request.method = "POST";
    request.url = diffusionServer_ + "/sdapi/v1/txt2img";
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = txt2imgBody(picture);
    request.timeout = paintTimeout;
    // The callback only moves the reply into the single slot reply_ and wakes the painter. One
    // slot is enough because the next request is sent only after this reply was taken.
    client_->send(std::move(request), [this](generation::ClientReply reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::make_unique<generation::ClientReply>(std::move(reply));
        wake_.notify_all();
    });
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a reply that arrived before this line is not
    // missed.
    wake_.wait(lock, [this] { return stopping_ || reply_; });
    // When a reply and the stop come together the reply wins, and the finished picture is still
    // stored.
    if (!reply_)
        return std::nullopt;
    auto reply = std::move(*reply_);
    // Emptied for the next picture, whose wait would otherwise end at once with this old reply.
    reply_.reset();
    return reply;
}

// Rewrites the configuration from its current text, so that edits made since
// start-up are kept; each value is written whole and atomically.
void CatalogPainter::replaceAddresses(const std::map<std::string, std::string>& replacements) {
    if (replacements.empty())
        return;
    // Only values holding a replaced address come back, and each costs one rewrite of the file.
    for (const auto& [key, value] : withAddresses(config_->current().values, replacements))
        config_->set(key, value);
}

bool CatalogPainter::pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    // wait_for returns the condition's value: true when stopping, false once the delay has run
    // out. A wake-up without stopping_ set does not shorten the pause.
    return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

} // namespace tavelo::catalog
