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
std::string endpointOf(RequestType requestType) {
    const PromptConfig* config = AppManager::instance()->getPromptConfig(requestType);
    const auto* checkpoint = AiData::Instance().getCheckpointById(config->base_model_id);
    return checkpoint ? checkpoint->runpod_endpoint.toStdString() : std::string();
}

// The job service's reply read on a worker thread; the request lets go of
// it.
auto readOffMainThread(GenerationPipeline::Call& call) {
    QByteArray text = call.request->bytes();
    call.request.reset();
    return offMainThread([text = std::move(text)]() mutable {
        return ReplyReading::readRunpodResponse(std::move(text));
    });
}

} // namespace

Routine GenerationPipeline::MakeAPIRequestRunpod(RequestType requestType) {
    auto* app = AppManager::instance();
    Call call;
    co_await SendJob(requestType, BackEndCalls::PATH_RUN_RUNPOD, call);
    if (!call.succeeded())
        co_return;
    Log::info(QStringLiteral("response= ") + replyForLog(call.request->bytes()), Log::generation());
    const auto reading = readOffMainThread(call);
    co_await reading;
    const auto read = reading.result();
    const auto& reply = *read;
    if (!reply) {
        Log::error(reply.message(), Log::generation());
        fail(UNREADABLE_REPLY);
        co_return;
    }
    app->runpod_task_id = QString::fromStdString(reply->id);
    if (reply->status == "IN_QUEUE") {
        app->createImageStatus = QStringLiteral("in queue");
        Engine::instance().startRoutine(this,
                                        CheckProgressRunpod(requestType, POLL_DELAY_SECONDS, 0));
    } else {
        fail(QString::fromStdString(reply->error));
    }
}

Routine GenerationPipeline::CheckProgressRunpod(RequestType requestType, double delay,
                                                int failedPolls) {
    auto* app = AppManager::instance();
    if (app->runpod_task_id.isNull())
        co_return;
    co_await WaitSeconds{delay};
    if (!isCreatingImage())
        co_return;
    app->server_error_msg = QString();
    AiData::ProgressParameters progress;
    progress.runpod_task_id = app->runpod_task_id.toStdString();
    progress.runpod_endpoint = endpointOf(requestType);
    Call call;
    co_await PostWithFreshToken(QLatin1String(BackEndCalls::PATH_RUN_RUNPOD),
                                QByteArray::fromStdString(progress.toJsonText()), call);
    setServerUnreachable(!call.reachedServer());
    if (!call.succeeded()) {
        logFailure(call, false);
        pollFailed(requestType, call.error, failedPolls);
        co_return;
    }
    const auto reading = readOffMainThread(call);
    co_await reading;
    const auto read = reading.result();
    auto& reply = *read;
    if (!reply) {
        Log::error(reply.message(), Log::generation());
        pollFailed(requestType, UNREADABLE_REPLY, failedPolls);
        co_return;
    }
    Log::info(QStringLiteral("id= %1, status= %2, delayTime= %3, executionTime= %4, error= %5")
                  .arg(QString::fromStdString(reply->id), QString::fromStdString(reply->status))
                  .arg(reply->delayTime)
                  .arg(reply->executionTime)
                  .arg(QString::fromStdString(reply->error)),
              Log::generation());
    const std::string& status = reply->status;
    if (status == "IN_QUEUE" || status == "IN_PROGRESS") {
        app->createImageStatus =
            status == "IN_QUEUE" ? QStringLiteral("in queue") : QStringLiteral("in progress");
        Engine::instance().startRoutine(this,
                                        CheckProgressRunpod(requestType, POLL_DELAY_SECONDS, 0));
    } else if (status == "FAILED") {
        app->createImageStatus = QStringLiteral("failed");
        fail(QString::fromStdString(reply->error));
    } else if (status == "COMPLETED" && reply->output && reply->output->images) {
        co_await FinishJob(requestType, std::move(*reply->output));
    } else if (status == "COMPLETED") {
        fail(QStringLiteral("The job completed without pictures"));
    } else {
        // CANCELLED, TIMED_OUT and whatever else the job service may report:
        // the job is over without pictures, so it must not leave the screen
        // waiting for ever.
        QString message =
            QStringLiteral("The job ended with the status ") + QString::fromStdString(status);
        if (!reply->error.empty())
            message += QStringLiteral(": ") + QString::fromStdString(reply->error);
        fail(message);
    }
}

void GenerationPipeline::pollFailed(RequestType requestType, const QString& error,
                                    int failedPolls) {
    AppManager::instance()->server_error_msg = error;
    if (failedPolls + 1 >= MAX_FAILED_POLLS) {
        Log::error(QStringLiteral("The job's status could not be read %1 times in a row")
                       .arg(MAX_FAILED_POLLS),
                   Log::generation());
        fail(error);
        return;
    }
    Engine::instance().startRoutine(
        this, CheckProgressRunpod(requestType, POLL_DELAY_SECONDS, failedPolls + 1));
}

} // namespace Tavelo
