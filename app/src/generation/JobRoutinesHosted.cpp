// The hosted route of GenerationPipeline: the job goes to the back end's job
// service, which answers at once with the job's id; polls every 3 seconds
// follow its status until it ends.

#include "core/AppManager.h"
#include "generation/BackEndCalls.h"
#include "generation/GenerationPipeline.h"
#include "generation/OffMainThread.h"
#include "generation/ReplyReading.h"
#include "generation/RequestDescription.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace Tavelo {

namespace {

const QString UNREADABLE_REPLY = QStringLiteral("The back end's answer could not be read");

// The endpoint of the base model the configuration names; empty when the
// catalog does not know it (the back end then refuses the poll).
QString endpointOf(const PromptConfig& config) {
    const auto* checkpoint = AiData::Instance().getCheckpointById(config.base_model_id);
    return checkpoint ? checkpoint->runpod_endpoint : QString();
}

} // namespace

// Parses the answer away from the main thread and fills reply on success; on failure it logs the
// reason and leaves reply empty, which is how callers notice. It also uses up call.request, so the
// response code and the raw text must be read before this is awaited.
Routine GenerationPipeline::ReadJobReply(Call& call,
                                         std::optional<AiData::RunpodResponseData>& reply) {
    // The bytes are taken before the request is released, then moved into the worker's closure, so
    // the parsing does not touch the call.
    QByteArray text = call.request->bytes();
    call.request.reset();
    const auto reading = offMainThread([text = std::move(text)]() mutable {
        return ReplyReading::readRunpodResponse(std::move(text));
    });
    co_await reading;
    auto read = reading.result();
    if (*read)
        reply = std::move(*read).value();
    else
        Log::error(read->message(), Log::generation());
}

// Progress and cancel calls go to the same path and differ only in apiName. The job's remote id
// and endpoint must be set by now, since they tell the back end which job is meant.
QByteArray GenerationPipeline::hostedCallBody(const GenerationJob* job, const char* apiName) {
    AiData::ProgressParameters call;
    call.api_name = apiName;
    call.runpod_task_id = job->remoteId().toStdString();
    call.runpod_endpoint = job->endpoint().toStdString();
    return QByteArray::fromStdString(call.toJsonText());
}

Routine GenerationPipeline::MakeAPIRequestRunpod(GenerationJob* job) {
    // Kept on the job because later progress and cancel calls take the endpoint from there, not
    // from the catalog.
    job->setEndpoint(endpointOf(job->config()));
    Call call;
    co_await SendJob(job, BackEndCalls::PATH_RUN_RUNPOD, call);
    if (!call.succeeded())
        co_return;
    // Logged before ReadJobReply, which releases the request the text comes from.
    Log::info(QStringLiteral("response= ") + replyForLog(call.request->bytes()), Log::generation());
    std::optional<AiData::RunpodResponseData> reply;
    co_await ReadJobReply(call, reply);
    if (!reply) {
        fail(job, UNREADABLE_REPLY);
        co_return;
    }
    // A new job is accepted only as IN_QUEUE; another status ends it with the error text of the
    // reply.
    if (reply->status != "IN_QUEUE") {
        fail(job, QString::fromStdString(reply->error));
        co_return;
    }
    // The id must be set before the cancel check below, because CancelHosted returns at once for a
    // job without one.
    job->setRemoteId(QString::fromStdString(reply->id));
    if (job == shownJob())
        AppManager::instance()->runpod_task_id = job->remoteId();
    job->setStatus(GenerationJob::Status::Queued, reply->position);
    changed(job);
    // The user may have cancelled while the job was being sent, when there was no id to cancel by.
    // Just one of the two routines is started, as CancelHosted goes back to polling by itself when
    // the job turns out to be still going.
    if (job->cancelRequested())
        Engine::instance().startRoutine(job, CancelHosted(job));
    else
        Engine::instance().startRoutine(job, CheckProgressRunpod(job, POLL_DELAY_SECONDS, 0));
}

// Makes one poll and then hands over to a new routine instead of looping. The count failedPolls
// covers only failures in a row, and a delay of 0 asks without the usual pause. The routines are
// started on the job, so stopping the job's routines at a sign-out ends the chain.
Routine GenerationPipeline::CheckProgressRunpod(GenerationJob* job, double delay, int failedPolls) {
    co_await WaitSeconds{delay};
    if (job == shownJob())
        AppManager::instance()->server_error_msg = QString();
    Call call;
    co_await PostWithFreshToken(QLatin1String(BackEndCalls::PATH_RUN_RUNPOD),
                                hostedCallBody(job, "progress"), call);
    setServerUnreachable(job, !call.reachedServer());
    // Tested ahead of the general failure check, since a 404 is a final answer about the job and
    // retrying would not change it.
    if (call.request && call.request->responseCode() == 404) {
        unavailable(job);
        co_return;
    }
    if (!call.succeeded()) {
        logFailure(call, false);
        pollFailed(job, call.error, failedPolls);
        co_return;
    }
    std::optional<AiData::RunpodResponseData> reply;
    co_await ReadJobReply(call, reply);
    // An answer that arrives but makes no sense counts as a failed poll, so one garbled reply does
    // not end the job.
    if (!reply) {
        pollFailed(job, UNREADABLE_REPLY, failedPolls);
        co_return;
    }
    Log::info(QStringLiteral("id= %1, status= %2, delayTime= %3, executionTime= %4, error= %5")
                  .arg(QString::fromStdString(reply->id), QString::fromStdString(reply->status))
                  .arg(reply->delayTime)
                  .arg(reply->executionTime)
                  .arg(QString::fromStdString(reply->error)),
              Log::generation());
    // A readable answer sets the failure count back to 0. FollowStatus calls this only while the
    // job is queued or running.
    co_await FollowStatus(job, std::move(*reply), [this, job] {
        Engine::instance().startRoutine(job, CheckProgressRunpod(job, POLL_DELAY_SECONDS, 0));
    });
}

// Both polling and cancelling end here, each passing its own way to poll again. The reply is taken
// by value so that it lives in the coroutine as long as the status reference into it is needed.
Routine GenerationPipeline::FollowStatus(GenerationJob* job, AiData::RunpodResponseData reply,
                                         std::function<void()> poll) {
    const std::string& status = reply.status;
    if (status == "IN_QUEUE" || status == "IN_PROGRESS") {
        const auto now =
            status == "IN_QUEUE" ? GenerationJob::Status::Queued : GenerationJob::Status::Running;
        // Compared before setStatus overwrites the old status. A poll that finds the same status
        // may still bring a new queue position, so it is published without being treated as a
        // status change.
        const bool moved = job->status() != now;
        job->setStatus(now, reply.position);
        moved ? changed(job) : publish(job);
        poll();
    } else if (status == "FAILED") {
        fail(job, QString::fromStdString(reply.error));
    } else if (status == "COMPLETED" && reply.output && reply.output->images) {
        co_await FinishJob(job, std::move(*reply.output));
    } else if (status == "COMPLETED") {
        fail(job, QStringLiteral("The job completed without pictures"));
    } else if (status == "CANCELLED" && job->cancelRequested()) {
        // Counts as the user's cancel only if one was requested here; otherwise the last branch
        // reports it as a failure.
        cancelled(job);
    } else {
        // CANCELLED by someone else, TIMED_OUT and whatever else the job
        // service may report: the job is over without pictures, so it must
        // not leave the screen waiting for ever.
        QString message =
            QStringLiteral("The job ended with the status ") + QString::fromStdString(status);
        if (!reply.error.empty())
            message += QStringLiteral(": ") + QString::fromStdString(reply.error);
        fail(job, message);
    }
}

void GenerationPipeline::pollFailed(GenerationJob* job, const QString& error, int failedPolls) {
    if (job == shownJob())
        AppManager::instance()->server_error_msg = error;
    // The count passed in does not include the failure at hand: a poll started with failedPolls 2
    // that fails is the third in a row. The job ends when that sum reaches MAX_FAILED_POLLS.
    if (failedPolls + 1 >= MAX_FAILED_POLLS) {
        Log::error(QStringLiteral("The job's status could not be read %1 times in a row")
                       .arg(MAX_FAILED_POLLS),
                   Log::generation());
        fail(job, error);
        return;
    }
    Engine::instance().startRoutine(job,
                                    CheckProgressRunpod(job, POLL_DELAY_SECONDS, failedPolls + 1));
}

Routine GenerationPipeline::CancelHosted(GenerationJob* job) {
    if (job->remoteId().isEmpty())
        co_return; // the job's own answer starts the cancel once it has an id
    Call call;
    co_await PostWithFreshToken(QLatin1String(BackEndCalls::PATH_RUN_RUNPOD),
                                hostedCallBody(job, "cancel"), call);
    if (call.request && call.request->responseCode() == 404) {
        unavailable(job);
        co_return;
    }
    // Polls at once and with a fresh failure count, because the cancel call has left the job's
    // real state open.
    const auto resumePolling = [this, job] {
        Engine::instance().startRoutine(job, CheckProgressRunpod(job, 0, 0));
    };
    if (!call.succeeded()) {
        logFailure(call, false);
        // A cancel that did not get through does not end the job: it may still be running, so the
        // note tells the user and polling goes on.
        job->setNote(CANCEL_UNREACHED_NOTE);
        resumePolling();
        co_return;
    }
    std::optional<AiData::RunpodResponseData> reply;
    co_await ReadJobReply(call, reply);
    // Whether the cancel took effect is unknown here, so the next poll decides.
    if (!reply) {
        resumePolling();
        co_return;
    }
    Log::info(QStringLiteral("cancel of %1: %2")
                  .arg(job->remoteId(), QString::fromStdString(reply->status)),
              Log::generation());
    // A job that ended before the cancel reached it ends as it did: a
    // finished one's pictures are fetched and kept.
    if (reply->status == "COMPLETED" && !(reply->output && reply->output->images))
        resumePolling();
    else
        co_await FollowStatus(job, std::move(*reply), resumePolling);
}

} // namespace Tavelo
