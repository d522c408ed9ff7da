// The self-hosted route of GenerationPipeline: the back end relays the job to
// its diffusion server and answers when the pictures are made; beside that
// request a poll every 3 seconds reads the server's progress. The back end
// also keeps the result under the app's id of the job, which is how a job
// sent before a restart is followed to its end.

#include "core/AppManager.h"
#include "generation/BackEndCalls.h"
#include "generation/GenerationPipeline.h"
#include "generation/OffMainThread.h"
#include "generation/ReplyReading.h"
#include "generation/RequestDescription.h"
#include "platform/Engine.h"
#include "platform/Log.h"

#include <cmath>

namespace Tavelo {

QByteArray GenerationPipeline::localCallBody(const GenerationJob* job, const char* apiName) {
    return QByteArray::fromStdString(
        dumpJson(Json{{"api_name", apiName}, {"job_id", job->id().toStdString()}}));
}

Routine GenerationPipeline::MakeAPIRequestLocal(GenerationJob* job) {
    Call call;
    co_await SendJob(job, BackEndCalls::PATH_RUN, call);
    if (!call.succeeded())
        co_return;
    QByteArray reply = call.request->bytes();
    call.request.reset(); // the reply's one copy is `reply` now
    Log::info(QStringLiteral("response= ") + replyForLog(reply), Log::generation());
    const auto reading = offMainThread([reply = std::move(reply)]() mutable {
        return ReplyReading::readImageData(std::move(reply));
    });
    co_await reading;
    const auto data = reading.result();
    if (!*data) {
        Log::error(data->message(), Log::generation());
        fail(job, QStringLiteral("The diffusion server's answer could not be read"));
        co_return;
    }
    co_await FinishJob(job, std::move(*data).value());
}

Routine GenerationPipeline::CheckProgressLocal(GenerationJob* job, double delay) {
    co_await WaitSeconds{delay};
    if (job == shownJob())
        AppManager::instance()->server_error_msg = QString();
    Call call;
    co_await PostWithFreshToken(
        QLatin1String(BackEndCalls::PATH_RUN),
        QByteArray::fromStdString(AiData::ProgressParameters().toJsonText()), call);
    if (call.succeeded()) {
        QByteArray text = call.request->bytes();
        call.request.reset();
        Log::info(QStringLiteral("responseText=") + replyForLog(text), Log::generation());
        const auto reading = offMainThread([text = std::move(text)] {
            return AiData::StableDiffusionProgressData::fromJsonText(
                std::string_view(text.constData(), std::size_t(text.size())));
        });
        co_await reading;
        const auto read = reading.result();
        const auto& progress = *read;
        if (progress) {
            Log::info(QStringLiteral("Progress progress = %1 , eta_relative = %2, %3/ %4, "
                                     "text_info = %5 ")
                          .arg(progress->progress)
                          .arg(progress->eta_relative)
                          .arg(progress->state.sampling_step)
                          .arg(progress->state.sampling_steps)
                          .arg(QString::fromStdString(progress->textinfo.value_or(""))),
                      Log::generation());
            // The server paints the one job of ours it holds, unless its
            // result poll says it still waits in the back end's queue.
            const bool started = job->status() == GenerationJob::Status::Sent;
            if (started)
                job->setStatus(GenerationJob::Status::Running);
            // Float, rounded half to even: 0.125 shows 12, 0.375 shows 38.
            if (job->status() == GenerationJob::Status::Running)
                job->raiseProgress(int(std::nearbyint(progress->progress * 100.0f)));
            started ? changed(job) : publish(job);
        } else if (job == shownJob()) {
            Log::error(progress.message(), Log::generation());
            AppManager::instance()->server_error_msg =
                QStringLiteral("The progress answer could not be read");
        }
    } else {
        logFailure(call, false);
        if (job == shownJob())
            AppManager::instance()->server_error_msg = call.error;
    }
    Engine::instance().startRoutine(job, CheckProgressLocal(job, POLL_DELAY_SECONDS));
}

Routine GenerationPipeline::CheckResultLocal(GenerationJob* job, double delay, int failedPolls) {
    co_await WaitSeconds{delay};
    Call call;
    co_await PostWithFreshToken(QLatin1String(BackEndCalls::PATH_RUN), localCallBody(job, "result"),
                                call);
    if (call.request && call.request->responseCode() == 404) {
        unavailable(job);
        co_return;
    }
    const auto pollAgain = [this, job](int failed) {
        Engine::instance().startRoutine(job, CheckResultLocal(job, POLL_DELAY_SECONDS, failed));
    };
    if (!call.succeeded()) {
        logFailure(call, false);
        if (failedPolls + 1 >= MAX_FAILED_POLLS)
            fail(job, call.error);
        else
            pollAgain(failedPolls + 1);
        co_return;
    }
    std::optional<AiData::RunpodResponseData> reply;
    co_await ReadJobReply(call, reply);
    if (!reply) {
        pollAgain(failedPolls + 1);
        co_return;
    }
    co_await FollowStatus(job, std::move(*reply), [pollAgain] { pollAgain(0); });
}

Routine GenerationPipeline::CancelLocal(GenerationJob* job) {
    Call call;
    co_await PostWithFreshToken(QLatin1String(BackEndCalls::PATH_RUN), localCallBody(job, "cancel"),
                                call);
    // The job's own request, or its result poll, tells how it ended; a cancel
    // that found nothing to stop changes nothing either.
    if (call.succeeded() || (call.request && call.request->responseCode() == 404))
        co_return;
    logFailure(call, false);
    job->setNote(CANCEL_UNREACHED_NOTE);
}

} // namespace Tavelo
