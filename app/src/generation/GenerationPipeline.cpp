/*
 * Carries each generation job from its start to its end: builds the request, sends it with a fresh
 * ID token and turns the outcome into artworks or an error. GenerateImage and retry queue a new
 * job and hand it to startJob, which picks the route and starts the job's routines. FinishJob,
 * fail, cancelled and unavailable set the final status first and then call ended, which stops
 * those routines, stores the queue and gives the next self-hosted job its turn. m_shown decides
 * whether a job may touch AppManager's fields, so whatever the screen needs must be done before
 * ended clears it.
 */
#include "generation/GenerationPipeline.h"

#include "accounts/AuthManager.h"
#include "core/AnalyticsManager.h"
#include "core/AppManager.h"
#include "core/RemoteConfigManager.h"
#include "core/SingleInstance.h"
#include "core/UserData.h"
#include "generation/ArtworkStore.h"
#include "generation/BackEndCalls.h"
#include "generation/OffMainThread.h"
#include "generation/PreviewWindow.h"
#include "generation/RequestDescription.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace Tavelo {

namespace {

// The message of the back end's own error reply ({"error": {"code",
// "message"}}); none for any other body.
std::optional<QString> backEndErrorMessage(const QByteArray& body) {
    // The view borrows the body's bytes, so they are not copied for parsing. The checks below run
    // left to right: the reply must have parsed, be an object and hold "error" before that key is
    // indexed. An empty message counts as none, so the caller keeps the error text it already has.
    const auto reply = parseJson(std::string_view(body.constData(), std::size_t(body.size())));
    std::string message;
    if (!reply || !reply->is_object() || !reply->contains("error") ||
        !readJson((*reply)["error"], "message", message) || message.empty())
        return std::nullopt;
    return QString::fromStdString(message);
}

} // namespace

GenerationPipeline::GenerationPipeline(QObject* parent)
    : QObject(parent)
    , m_jobs(new JobQueue(this)) {
    claimSingleInstance(s_instance, this);
    // A second instance stops here, before it subscribes to anything or takes up a user's jobs;
    // its listener ids stay 0.
    if (s_instance != this)
        return;
    // Jobs are followed while someone is signed in: the first sign-in of a
    // run takes up the stored ones, a sign-out stops following them. The
    // services' events say when, since screens take the others over.
    const QPointer<GenerationPipeline> self(this);
    // The callback holds a QPointer and not a bare `this`, so an event that comes after the
    // pipeline is gone does nothing.
    m_signedInListener = AuthManager::onSignedIn.subscribe([self](const UserData& user) {
        if (self)
            self->signedIn(user.uid);
    });
    m_signedOutListener = AuthManager::onSignedOut.subscribe([self] {
        if (self)
            self->signedOut();
    });
    // Made while someone is signed in already: their jobs are followed now.
    if (const auto* app = AppManager::instance(); app && app->userData)
        signedIn(app->userData->uid);
}

GenerationPipeline::~GenerationPipeline() {
    AuthManager::onSignedIn.unsubscribe(m_signedInListener);
    AuthManager::onSignedOut.unsubscribe(m_signedOutListener);
}

GenerationPipeline* GenerationPipeline::instance() {
    return s_instance;
}

// False as well when no request was made, because the token did not arrive or the call was no
// longer wanted. A caller that sees false must therefore test `request` before it reads a response
// code.
bool GenerationPipeline::Call::succeeded() const {
    return request && request->result() == WebRequest::Result::Success;
}

// A refusal such as 429 counts as reached although succeeded() is false for it; a connection error
// or a call that was not sent does not.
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
    // The job copies the configuration and takes the route from the switch as it stands now. Later
    // edits of the form or a change of the switch do not affect a job already made.
    auto* job =
        new GenerationJob(*config, RemoteConfigManager::GetValueBoolean(LOCAL_DOCKER_KEY), m_jobs);
    // Set before the next call, because setServerUnreachable ignores a job that is not the shown
    // one; a flag left by an earlier job would otherwise stay up.
    m_shown = job;
    setServerUnreachable(job, false);
    app->generateImageRequestType = requestType;
    app->server_error_msg = QString();
    app->createImageStatus = QStringLiteral("");
    app->createImageProgress = 0;
    app->outputTextureList.clear();
    // The state comes first so that a job record that cannot be built ends
    // the job in the error state instead of being overwritten by it.
    app->SetState(AppManager::State::CREATING_IMAGE);
    // The job must be in the queue before startJob, which asks the queue whose turn it is.
    m_jobs->add(job);
    startJob(job);
    // Loaded even when startJob has already failed the job, so the screen then opens on the error
    // state and its message.
    app->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
    if (auto* analytics = AnalyticsManager::instance())
        analytics->LogNormalEvent(AnalyticsManager::EVENT_NS_GENERATE,
                                  QStringLiteral("requestType"), requestTypeName(requestType));
}

// Runs for new jobs and again for a self-hosted one whose turn has come. Hosted jobs do not wait
// for each other, so they are sent without asking the queue.
void GenerationPipeline::startJob(GenerationJob* job) {
    if (!job->selfHosted()) {
        Engine::instance().startRoutine(job, MakeAPIRequestRunpod(job));
        return;
    }
    if (m_jobs->nextSelfHostedTurn() != job) {
        // Not this job's turn: the body is built now and kept for SendJob to take later. If it
        // cannot be built, jobBody has already ended the job as failed and nothing may be
        // published for it here.
        if (const auto body = jobBody(job)) {
            job->keepBody(*body);
            publish(job);
        }
        return;
    }
    Engine::instance().startRoutine(job, MakeAPIRequestLocal(job));
    // Runs beside the request above, which stays open until the pictures are ready and so cannot
    // report progress itself.
    Engine::instance().startRoutine(job, CheckProgressLocal(job, POLL_DELAY_SECONDS));
}

void GenerationPipeline::startNextSelfHostedTurn() {
    if (GenerationJob* next = m_jobs->nextSelfHostedTurn())
        startJob(next);
}

void GenerationPipeline::keepWorking() {
    auto* app = AppManager::instance();
    if (!m_shown || !app)
        return;
    // Cleared before the next call, which passes nullptr: setServerUnreachable accepts a job only
    // when it equals m_shown, and now both are null. The job itself and its routines are left
    // alone.
    m_shown = nullptr;
    setServerUnreachable(nullptr, false);
    app->SetState(AppManager::State::INPUT_PROMPT);
}

void GenerationPipeline::retry(GenerationJob* job) {
    if (!job || !job->canRetry())
        return;
    // The route comes from the switch as it is now, not from the failed job, so a retry may go the
    // other way. The copy gets its own place in the queue, and the failed job stays as it was.
    // m_shown is not set, so the copy leaves AppManager's fields alone.
    auto* copy = new GenerationJob(job->config(),
                                   RemoteConfigManager::GetValueBoolean(LOCAL_DOCKER_KEY), m_jobs);
    m_jobs->add(copy);
    startJob(copy);
}

void GenerationPipeline::open(GenerationJob* job) {
    auto* app = AppManager::instance();
    auto* store = ArtworkStore::instance();
    if (!job || !job->canOpen() || !app || !store)
        return;
    // Collected in the order of the store's list, not that of the job's ids. Artworks deleted
    // since the job ended are simply not found: of four with one deleted, three are opened.
    std::vector<Artwork> artworks;
    for (Artwork& artwork : store->myArtworkList())
        if (job->artworkIds().contains(artwork.id))
            artworks.push_back(std::move(artwork));
    if (artworks.empty()) {
        job->setNote(QStringLiteral("Its pictures were deleted"));
        return;
    }
    const int count = int(artworks.size());
    // The loaded list now holds just this job's artworks, so the window starts at 0, spans them
    // all and points at the first. With three artworks the call is (list, 0, 3, 0).
    loadMyArtworkAsPreview(std::move(artworks), 0, count, 0);
    app->generateImageRequestType = job->requestType();
    app->SetState(AppManager::State::EDITING_IMAGE);
    app->LoadScene(AppManager::EDIT_ARTWORK_SCREEN);
}

// Called by startJob for a job that has to wait and by SendJob for one without a kept body. On
// none the job has already been through fail and ended, so callers must return without touching
// its status again.
std::optional<QByteArray> GenerationPipeline::jobBody(GenerationJob* job) {
    auto parameters = job->config().GenerateRequestParameters();
    if (!parameters) {
        Log::error(QStringLiteral("The job cannot be made: ") + parameters.message(),
                   Log::generation());
        fail(job, parameters.message());
        return std::nullopt;
    }
    Json record = parameters.value()->toJson();
    // Set for the self-hosted route alone: its back end files the job under the app's id, while
    // the hosted service answers with an id of its own.
    if (job->selfHosted())
        record["job_id"] = job->id().toStdString();
    QByteArray body = QByteArray::fromStdString(dumpJson(record));
    Log::info(QString::fromUtf8(body), Log::generation());
    DataFolder::writeBytes(DataFolder::path() + u'/' + REQUEST_FILE, body);
    return body;
}

Routine GenerationPipeline::SendJob(GenerationJob* job, const char* path, Call& call) {
    if (job == m_shown)
        AppManager::instance()->runpod_task_id = QString();
    // Taking the body empties the job's copy, so it is used once. A job that did not wait, or one
    // restored after a restart, has none and gets it built here.
    auto body = job->takeBody();
    if (!body)
        body = jobBody(job);
    if (!body)
        co_return;
    job->setStatus(GenerationJob::Status::Sent);
    // The self-hosted back end keeps the job under the app's id from the
    // moment it arrives, so the job is stored before it leaves.
    changed(job);
    // The lambda is asked after the wait for the token, so a cancel made during that wait still
    // keeps the job from leaving.
    co_await PostWithFreshToken(QLatin1String(path), *body, call,
                                [job] { return !job->cancelRequested(); });
    if (call.succeeded())
        co_return;
    // Cancelled before it left, or refused by the back end for the cancel.
    if (job->cancelRequested() && (!call.request || call.request->responseCode() == 409)) {
        // Reached when a cancel was asked for and either nothing was sent or the answer was 409.
        // With any other failure, such as a 500, the job ends as failed even though a cancel was
        // asked for.
        cancelled(job);
        co_return;
    }
    // The per-user limit's refusal names the limit: the user is told that,
    // not the status line.
    if (call.request && call.request->responseCode() == 429)
        call.error = backEndErrorMessage(call.request->bytes()).value_or(call.error);
    // Logged before fail, because fail leads to ended, which stops this job's routines, this one
    // among them.
    logFailure(call, true);
    fail(job, call.error);
}

// `path` and `body` are taken by value, so they outlive the caller's temporaries while the routine
// is suspended. `call` is a reference: the caller must keep it alive until the routine is done.
Routine GenerationPipeline::PostWithFreshToken(QString path, QByteArray body, Call& call,
                                               std::function<bool()> stillWanted) {
    co_await RequestWithFreshToken(std::move(path), std::move(body), call, std::move(stillWanted));
}

Routine GenerationPipeline::RequestWithFreshToken(QString path, std::optional<QByteArray> body,
                                                  Call& call, std::function<bool()> stillWanted) {
    // Held as a QPointer because AuthManager may go away while the routine is suspended; it is
    // tested again after the wait.
    const QPointer<AuthManager> auth = AuthManager::instance();
    if (!auth) {
        call.error = QStringLiteral("Nobody is signed in");
        co_return;
    }
    auth->RefreshIdToken();
    // Measured on the engine's clock: a wait that begins at second 100 gives up at second 130. The
    // wait also ends at once when AuthManager is gone.
    const double deadline = Engine::instance().time() + TOKEN_WAIT_SECONDS;
    const WaitUntil untilToken{[auth, deadline] {
        return !auth || auth->idToken().has_value() || Engine::instance().time() >= deadline;
    }};
    co_await untilToken;
    // The wait may have ended for any of three reasons, so the token is read afresh and its
    // presence alone decides. One that arrives right at the deadline is still used.
    const std::optional<QString> token = auth ? auth->idToken() : std::nullopt;
    if (!token) {
        call.error = QStringLiteral("The sign-in token did not arrive in time");
        Log::error(call.error, Log::generation());
        co_return;
    }
    // Leaves both `request` and `error` empty, which is how SendJob can tell a withdrawn job from
    // a refused one.
    if (stillWanted && !stillWanted())
        co_return;
    const QUrl url = BackEndCalls::backEndUrl(AiData::CLOUD_FUNCTION_BASE_URL, path);
    const auto headers = BackEndCalls::requestHeaders(*token);
    // The presence of a body picks the method, not its size: an empty body is still a POST, and
    // nullopt gives a GET.
    call.request = body ? WebRequest::post(url, *body, headers) : WebRequest::get(url, headers);
    // Set before the request is awaited, so the bound holds while the reply comes in.
    call.request->limitReplyBytes(replyLimits.replyBytes);
    co_await *call.request;
    if (!call.succeeded())
        call.error = call.request->error();
}

Routine GenerationPipeline::FinishJob(GenerationJob* job, AiData::StableDiffusionImageData data) {
    // What the worker needs is moved or copied into the lambda here on the main thread: the image
    // data, the number of pictures the batch size allows and the limits. The job and the pipeline
    // are not touched off the main thread.
    const auto decoding = offMainThread(
        [data = std::move(data), allowed = ReplyPictures::picturesOfBatch(job->config().batch_size),
         limits = replyLimits]() mutable { return ReplyPictures::decode(data, allowed, limits); });
    co_await decoding;
    const auto decoded = decoding.result();
    // One readable picture is enough to finish the job: if three of four are unusable, the fourth
    // is kept. With none, the message tells a reply that held no pictures from one whose pictures
    // could not be read, and the latter names the first problem.
    if (decoded->pictures.empty()) {
        fail(job, decoded->considered == 0
                      ? QStringLiteral("The job ended without pictures")
                      : QStringLiteral("None of the job's pictures could be read. ") +
                            decoded->firstProblem + u'.');
        co_return;
    }
    job->setStatus(GenerationJob::Status::Finished);
    if (job->cancelRequested())
        job->setNote(CANCEL_TOO_LATE_NOTE);
    // Kept in a local because it picks both where the pictures go and whether the viewer opens. A
    // shown job fills the preview through keepPictures; an unshown one must leave the viewer's
    // files alone.
    const bool shown = job == m_shown;
    const std::vector<Artwork> artworks =
        shown ? keepPictures(job->config(), *decoded, job) : unshownArtworks(job, *decoded);
    // The job's end and its artworks go into one commit: whenever the app is
    // killed, the store holds either a job still to follow (its pictures are
    // fetched again at the next start) or a finished one whose artworks are
    // all listed, never one without the other.
    m_jobs->record();
    if (auto* store = ArtworkStore::instance())
        store->keepArtworks(artworks);
    // Comes after the pictures are kept, so the preview list is filled when the editing state
    // begins.
    if (shown)
        AppManager::instance()->SetState(AppManager::State::EDITING_IMAGE);
    // Last, because it stops this routine's own job and clears m_shown.
    ended(job);
}

// Without a request there is just the error text to log, and "error.txt" is left as it was even
// when `writeFile` is true.
void GenerationPipeline::logFailure(const Call& call, bool writeFile) {
    if (call.request) {
        const QString description = describeFailedRequest(*call.request, "POST");
        Log::error(description, Log::generation());
        if (writeFile)
            DataFolder::writeText(DataFolder::path() + u'/' + ERROR_FILE, description);
    }
    Log::error(call.error, Log::generation());
}

void GenerationPipeline::setServerUnreachable(GenerationJob* job, bool unreachable) {
    if (job != m_shown)
        return;
    // The signal goes out only when the value really changes, so repeated failed polls raise it
    // once.
    if (std::exchange(m_serverUnreachable, unreachable) != unreachable)
        emit serverUnreachableChanged();
}

void GenerationPipeline::changed(GenerationJob* job) {
    m_jobs->store();
    publish(job);
}

void GenerationPipeline::publish(GenerationJob* job) {
    auto* app = AppManager::instance();
    if (job != m_shown || !app)
        return;
    switch (job->status()) {
    case GenerationJob::Status::Waiting:
        app->createImageStatus = QStringLiteral("waiting");
        break;
    case GenerationJob::Status::Queued:
        app->createImageStatus = QStringLiteral("in queue");
        break;
    case GenerationJob::Status::Running:
        app->createImageStatus = QStringLiteral("in progress");
        break;
    case GenerationJob::Status::Failed:
        app->createImageStatus = QStringLiteral("failed");
        break;
    // Sent, Finished, Cancelled and Unavailable keep the text that was there; the progress below
    // is copied for every status.
    default:
        break;
    }
    app->createImageProgress = job->progress();
}

// The caller must have set the final status already, since this stores and publishes whatever the
// job holds. Publishing and clearing the unreachable flag both need m_shown, so it is reset after
// them. The next self-hosted turn comes last, once this job is stored as ended and no longer
// counts as running.
void GenerationPipeline::ended(GenerationJob* job) {
    Engine::instance().stopRoutines(job);
    m_jobs->store();
    if (job == m_shown) {
        publish(job);
        setServerUnreachable(job, false);
        m_shown = nullptr;
    }
    if (job->selfHosted())
        startNextSelfHostedTurn();
}

// The status is set first so that publish writes "failed", and the message is in place before the
// state changes. All of it precedes ended, after which the job is no longer the shown one.
void GenerationPipeline::fail(GenerationJob* job, const QString& message) {
    job->setFailed(message);
    if (job == m_shown) {
        auto* app = AppManager::instance();
        app->server_error_msg = message;
        publish(job);
        app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
    }
    ended(job);
}

void GenerationPipeline::cancelled(GenerationJob* job) {
    job->setStatus(GenerationJob::Status::Cancelled);
    if (job == m_shown) {
        auto* app = AppManager::instance();
        app->server_error_msg = QStringLiteral("The job was cancelled");
        app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
    }
    ended(job);
}

void GenerationPipeline::unavailable(GenerationJob* job) {
    Log::warning(QStringLiteral("The back end no longer has the job %1 (%2); it is dropped")
                     .arg(job->id(), job->remoteId()),
                 Log::generation());
    job->setStatus(GenerationJob::Status::Unavailable);
    if (job == m_shown) {
        auto* app = AppManager::instance();
        // Read after setStatus, so the text describes the unavailable job and not the status it
        // had before.
        app->server_error_msg = job->statusText();
        app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
    }
    ended(job);
}

void GenerationPipeline::cancel(GenerationJob* job) {
    if (!job || !job->canCancel())
        return;
    job->setCancelRequested();
    if (job->status() == GenerationJob::Status::Waiting) {
        // Nothing has been sent for a waiting job, so no back end needs telling and it can end
        // here.
        cancelled(job);
        return;
    }
    changed(job);
    if (!job->selfHosted() && job->remoteId().isEmpty())
        return; // its id is on its way; the job's own answer sends the cancel
    if (job->selfHosted()) {
        // The held request stays: its answer (cancelled, or the pictures of a
        // job that was quicker) ends the job.
        Engine::instance().startRoutine(job, CancelLocal(job));
    } else {
        // The polls stop, so no picture of the job lands while the cancel
        // is on its way; the cancel's answer decides what follows.
        Engine::instance().stopRoutines(job);
        // Started after the stop above: in the other order stopRoutines would end the cancel along
        // with the polls.
        Engine::instance().startRoutine(job, CancelHosted(job));
    }
}

void GenerationPipeline::loadMyArtworkAsPreview(int startIndex, int count, int pointToIndex) {
    auto* app = AppManager::instance();
    app->previewArtworkIndex = pointToIndex;
    app->startMyArtworkIndex = startIndex;
    // Cut from the list that is loaded at this moment, so a caller with a new list must store it
    // first, as the overload below does.
    app->previewArtworkList = PreviewWindow::window(app->_loadedArtworkList, startIndex, count);
}

void GenerationPipeline::loadMyArtworkAsPreview(std::vector<Artwork> artworkList, int startIndex,
                                                int count, int pointToIndex) {
    AppManager::instance()->_loadedArtworkList = std::move(artworkList);
    loadMyArtworkAsPreview(startIndex, count, pointToIndex);
}

} // namespace Tavelo
