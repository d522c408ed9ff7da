#include "generation/GenerationPipeline.h"

#include "accounts/AuthManager.h"
#include "core/AnalyticsManager.h"
#include "core/AppManager.h"
#include "core/RemoteConfigManager.h"
#include "core/SingleInstance.h"
#include "generation/BackEndCalls.h"
#include "generation/OffMainThread.h"
#include "generation/PreviewWindow.h"
#include "generation/RequestDescription.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace Tavelo {

GenerationPipeline::GenerationPipeline(QObject* parent)
    : QObject(parent) {
    claimSingleInstance(s_instance, this);
}

GenerationPipeline::~GenerationPipeline() = default;

GenerationPipeline* GenerationPipeline::instance() {
    return s_instance;
}

bool GenerationPipeline::Call::succeeded() const {
    return request && request->result() == WebRequest::Result::Success;
}

bool GenerationPipeline::Call::reachedServer() const {
    return request && request->result() != WebRequest::Result::ConnectionError;
}

void GenerationPipeline::GenerateImage(RequestType requestType) {
    auto* app = AppManager::instance();
    const PromptConfig* config = app ? app->getPromptConfig(requestType) : nullptr;
    if (!config) {
        Log::error(QStringLiteral("GenerateImage: no configuration of ") +
                       requestTypeName(requestType),
                   Log::generation());
        return;
    }
    Log::info(QStringLiteral("GenerateImage requestType = ") + requestTypeName(requestType) +
                  QStringLiteral(" promptConfig = ") + config->Serialize(),
              Log::generation());
    // The routines of an earlier job end here: whatever they still wait for
    // can no longer reach this job's fields.
    Engine::instance().stopRoutines(this);
    setServerUnreachable(false);
    app->generateImageRequestType = requestType;
    app->server_error_msg = QString();
    app->createImageStatus = QStringLiteral("");
    app->createImageProgress = 0;
    app->outputTextureList.clear();
    // The state comes first so that a job record that cannot be built ends
    // the job in the error state instead of being overwritten by it.
    app->SetState(AppManager::State::CREATING_IMAGE);
    if (RemoteConfigManager::GetValueBoolean(LOCAL_DOCKER_KEY)) {
        Engine::instance().startRoutine(this, MakeAPIRequestLocal(requestType));
        Engine::instance().startRoutine(this, CheckProgressLocal(requestType, POLL_DELAY_SECONDS));
    } else {
        Engine::instance().startRoutine(this, MakeAPIRequestRunpod(requestType));
    }
    app->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
    if (auto* analytics = AnalyticsManager::instance())
        analytics->LogNormalEvent(AnalyticsManager::EVENT_NS_GENERATE,
                                  QStringLiteral("requestType"), requestTypeName(requestType));
}

std::optional<QByteArray> GenerationPipeline::jobBody(RequestType requestType) {
    const PromptConfig* config = AppManager::instance()->getPromptConfig(requestType);
    auto parameters = config->GenerateRequestParameters();
    if (!parameters) {
        Log::error(QStringLiteral("The job cannot be made: ") + parameters.message(),
                   Log::generation());
        fail(parameters.message());
        return std::nullopt;
    }
    const Json job = parameters.value()->toJson();
    _picturesOfJob = ReplyPictures::picturesOfBatch(job.value("batch_size", 1) *
                                                    std::max(job.value("n_iter", 1), 1));
    QByteArray body = QByteArray::fromStdString(dumpJson(job));
    Log::info(QString::fromUtf8(body), Log::generation());
    DataFolder::writeBytes(DataFolder::path() + u'/' + REQUEST_FILE, body);
    return body;
}

Routine GenerationPipeline::SendJob(RequestType requestType, const char* path, Call& call) {
    AppManager::instance()->runpod_task_id = QString();
    const auto body = jobBody(requestType);
    if (!body)
        co_return;
    co_await PostWithFreshToken(QLatin1String(path), *body, call);
    if (!call.succeeded()) {
        logFailure(call, true);
        fail(call.error);
    }
}

Routine GenerationPipeline::PostWithFreshToken(QString path, QByteArray body, Call& call) {
    const QPointer<AuthManager> auth = AuthManager::instance();
    if (!auth) {
        call.error = QStringLiteral("Nobody is signed in");
        co_return;
    }
    auth->RefreshIdToken();
    const double deadline = Engine::instance().time() + TOKEN_WAIT_SECONDS;
    const WaitUntil untilToken{[auth, deadline] {
        return !auth || auth->idToken().has_value() || Engine::instance().time() >= deadline;
    }};
    co_await untilToken;
    const std::optional<QString> token = auth ? auth->idToken() : std::nullopt;
    if (!token) {
        call.error = QStringLiteral("The sign-in token did not arrive in time");
        Log::error(call.error, Log::generation());
        co_return;
    }
    call.request = WebRequest::post(BackEndCalls::backEndUrl(AiData::CLOUD_FUNCTION_BASE_URL, path),
                                    body, BackEndCalls::requestHeaders(*token));
    call.request->limitReplyBytes(replyLimits.replyBytes);
    co_await *call.request;
    if (!call.succeeded())
        call.error = call.request->error();
}

Routine GenerationPipeline::FinishJob(RequestType requestType,
                                      AiData::StableDiffusionImageData data) {
    const auto decoding = offMainThread(
        [data = std::move(data), allowed = _picturesOfJob, limits = replyLimits]() mutable {
            return ReplyPictures::decode(data, allowed, limits);
        });
    co_await decoding;
    const auto decoded = decoding.result();
    if (decoded->pictures.empty()) {
        fail(decoded->considered == 0
                 ? QStringLiteral("The job ended without pictures")
                 : QStringLiteral("None of the job's pictures could be read. ") +
                       decoded->firstProblem + u'.');
        co_return;
    }
    HandleResponseComplete(requestType, *decoded);
    AppManager::instance()->SetState(AppManager::State::EDITING_IMAGE);
}

void GenerationPipeline::logFailure(const Call& call, bool writeFile) {
    if (call.request) {
        const QString description = describeFailedRequest(*call.request, "POST");
        Log::error(description, Log::generation());
        if (writeFile)
            DataFolder::writeText(DataFolder::path() + u'/' + ERROR_FILE, description);
    }
    Log::error(call.error, Log::generation());
}

bool GenerationPipeline::isCreatingImage() const {
    const auto* app = AppManager::instance();
    return app && app->state() == AppManager::State::CREATING_IMAGE;
}

void GenerationPipeline::setServerUnreachable(bool unreachable) {
    if (std::exchange(m_serverUnreachable, unreachable) != unreachable)
        emit serverUnreachableChanged();
}

void GenerationPipeline::fail(const QString& message) {
    setServerUnreachable(false);
    auto* app = AppManager::instance();
    app->server_error_msg = message;
    app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
}

void GenerationPipeline::loadMyArtworkAsPreview(int startIndex, int count, int pointToIndex) {
    auto* app = AppManager::instance();
    app->previewArtworkIndex = pointToIndex;
    app->startMyArtworkIndex = startIndex;
    app->previewArtworkList = PreviewWindow::window(app->_loadedArtworkList, startIndex, count);
}

void GenerationPipeline::loadMyArtworkAsPreview(std::vector<Artwork> artworkList, int startIndex,
                                                int count, int pointToIndex) {
    AppManager::instance()->_loadedArtworkList = std::move(artworkList);
    loadMyArtworkAsPreview(startIndex, count, pointToIndex);
}

} // namespace Tavelo
