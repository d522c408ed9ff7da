// The self-hosted route of GenerationPipeline: the back end relays the job to
// its diffusion server and answers when the pictures are made; beside that
// request a poll every 3 seconds reads the server's progress.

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

Routine GenerationPipeline::MakeAPIRequestLocal(RequestType requestType) {
    Call call;
    co_await SendJob(requestType, BackEndCalls::PATH_RUN, call);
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
        fail(QStringLiteral("The diffusion server's answer could not be read"));
        co_return;
    }
    co_await FinishJob(requestType, std::move(*data).value());
}

Routine GenerationPipeline::CheckProgressLocal(RequestType requestType, double delay) {
    co_await WaitSeconds{delay};
    if (!isCreatingImage())
        co_return;
    auto* app = AppManager::instance();
    app->server_error_msg = QString();
    Call call;
    co_await PostWithFreshToken(
        QLatin1String(BackEndCalls::PATH_RUN),
        QByteArray::fromStdString(AiData::ProgressParameters().toJsonText()), call);
    // A poll answered after the job ended says nothing about it, and must not
    // write over the job's own error text.
    if (!isCreatingImage())
        co_return;
    if (call.succeeded()) {
        QByteArray text = call.request->bytes();
        call.request.reset();
        Log::info(QStringLiteral("responseText=") + replyForLog(text), Log::generation());
        const auto reading = offMainThread([text = std::move(text)] {
            return AiData::StableDiffusionProgressData::fromJsonText(
                std::string_view(text.constData(), std::size_t(text.size())));
        });
        co_await reading;
        if (!isCreatingImage())
            co_return;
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
            // Float, rounded half to even: 0.125 shows 12, 0.375 shows 38.
            app->createImageProgress = int(std::nearbyint(progress->progress * 100.0f));
        } else {
            Log::error(progress.message(), Log::generation());
            app->server_error_msg = QStringLiteral("The progress answer could not be read");
        }
    } else {
        logFailure(call, false);
        app->server_error_msg = call.error;
    }
    Engine::instance().startRoutine(this, CheckProgressLocal(requestType, POLL_DELAY_SECONDS));
}

} // namespace Tavelo
