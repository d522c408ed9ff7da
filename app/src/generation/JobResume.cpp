// The jobs GenerationPipeline follows while someone is signed in: taken up
// at a sign-in (the stored ones at the first of a run), let go at a
// sign-out.

#include "core/AppManager.h"
#include "core/UserData.h"
#include "generation/BackEndCalls.h"
#include "generation/GenerationPipeline.h"
#include "generation/RequestDescription.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Log.h"

namespace Tavelo {

namespace {

// Sent before the app closed, so the back end may hold it.
bool sentBefore(const GenerationJob& job) {
    return job.status() == GenerationJob::Status::Sent ||
           job.status() == GenerationJob::Status::Queued ||
           job.status() == GenerationJob::Status::Running;
}

// The id the back end lists the job under.
QString listedId(const GenerationJob& job) {
    return job.selfHosted() ? job.id() : job.remoteId();
}

} // namespace

void GenerationPipeline::signedIn(const QString& uid) {
    Engine::instance().stopRoutines(this);
    Engine::instance().startRoutine(this, FollowJobsOnceHeld(uid));
}

Routine GenerationPipeline::FollowJobsOnceHeld(QString uid) {
    // The artworks the jobs land take their owner from AppManager's user,
    // which the login screen sets a frame after the sign-in.
    const WaitUntil untilHeld{[uid] {
        const auto* app = AppManager::instance();
        return app && app->userData && app->userData->uid == uid;
    }};
    co_await untilHeld;
    if (m_following)
        co_return;
    co_await ResumeStoredJobs();
    m_following = true;
}

void GenerationPipeline::signedOut() {
    Engine::instance().stopRoutines(this);
    m_following = false;
    m_shown = nullptr;
    for (GenerationJob* job : m_jobs->list())
        Engine::instance().stopRoutines(job);
}

Routine GenerationPipeline::ResumeStoredJobs() {
    // The stored list is read once a run; after a sign-out the jobs in
    // memory are the stored ones, their routines stopped. Jobs started in
    // this run before the first sign-in are followed already.
    QList<QPointer<GenerationJob>> resumed;
    for (GenerationJob* job : std::exchange(m_storeRead, true) ? m_jobs->list() : m_jobs->load())
        resumed.append(job);
    QSet<QString> cancelledBefore;
    for (const GenerationJob* job : resumed)
        if (job->cancelRequested())
            cancelledBefore.insert(job->id());
    std::optional<QSet<QString>> listed;
    if (std::any_of(resumed.begin(), resumed.end(),
                    [](const QPointer<GenerationJob>& job) { return job && sentBefore(*job); }))
        co_await ListBackEndJobs(listed);
    for (GenerationJob* job : resumed) {
        if (!job || !sentBefore(*job))
            continue; // ended meanwhile, or waiting: started in turn below
        if (listedId(*job).isEmpty()) {
            unavailable(job); // never answered before the app closed
            continue;
        }
        if (!job->selfHosted() && job->cancelRequested() && !cancelledBefore.contains(job->id()))
            continue; // cancelled while the list was on its way: its cancel follows it
        if (listed && !listed->contains(listedId(*job))) {
            unavailable(job);
            continue;
        }
        Log::info(QStringLiteral("Resuming job ") + job->id(), Log::generation());
        if (!job->selfHosted()) {
            Engine::instance().startRoutine(job, CheckProgressRunpod(job, 0, 0));
        } else {
            Engine::instance().startRoutine(job, CheckResultLocal(job, 0, 0));
            Engine::instance().startRoutine(job, CheckProgressLocal(job, 0));
        }
    }
    // Waiting self-hosted jobs start once no sent one of theirs is followed.
    startNextSelfHostedTurn();
    for (GenerationJob* job : resumed)
        if (job && !job->selfHosted() && job->status() == GenerationJob::Status::Waiting)
            startJob(job);
}

Routine GenerationPipeline::ListBackEndJobs(std::optional<QSet<QString>>& listed) {
    Call call;
    co_await RequestWithFreshToken(QLatin1String(BackEndCalls::PATH_JOBS), std::nullopt, call, {});
    const QString unlisted = QStringLiteral("; each job's own poll tells how it is");
    if (!call.succeeded()) {
        Log::warning((call.request ? describeFailedRequest(*call.request, "GET") : call.error) +
                         unlisted,
                     Log::generation());
        co_return;
    }
    const QByteArray text = call.request->bytes();
    const auto reply = parseJson(std::string_view(text.constData(), std::size_t(text.size())));
    if (!reply || !reply->is_object() || !reply->contains("jobs") || !(*reply)["jobs"].is_array()) {
        Log::warning(QStringLiteral("The back end's list of jobs cannot be read: ") +
                         replyForLog(text) + unlisted,
                     Log::generation());
        co_return;
    }
    QSet<QString> ids;
    for (const Json& entry : (*reply)["jobs"]) {
        std::string id;
        if (entry.is_object() && readJson(entry, "id", id))
            ids.insert(QString::fromStdString(id));
    }
    listed = std::move(ids);
}

} // namespace Tavelo
