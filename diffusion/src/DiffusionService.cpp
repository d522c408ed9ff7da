/*
 * Turns HTTP calls on the sdapi/v1 paths into JSON replies. Generation bodies are parsed on the
 * calling thread, then wait as tasks for the job pool, whose task runs the generator, closes the
 * progress entry and sends the reply. Picture info is read on a second pool, while the listing,
 * progress and interrupt routes answer directly. Refusals and exceptions inside jobs and picture
 * reads pass through one wrapper, so both end as a response. The model catalog and the progress
 * tracker are shared between the generator and the listing and progress routes.
 */
#include "DiffusionService.h"

#include "ApiErrors.h"
#include "JobReply.h"
#include "PngInfo.h"
#include "Samplers.h"
#include "Upscalers.h"
#include "mureva/common/Log.h"

#include <nlohmann/json.hpp>

namespace mureva::diffusion {
namespace {

using common::Reply;
using common::Request;
using common::Response;
using nlohmann::ordered_json;

constexpr const char* logCategory = "diffusion.jobs";

Response jsonText(std::string body) {
    return Response::text(200, std::move(body), "application/json");
}

// Only an ApiFailure is logged here; a validation failure goes to the client without a log line.
Response refused(const Refusal& refusal) {
    if (const auto* failure = std::get_if<ApiFailure>(&refusal))
        common::logInfo(logCategory, "refused")
            .field("status", failure->status)
            .field("detail", failure->detail);
    return refusalResponse(refusal);
}

// Runs `work`, which gives the reply's JSON text or the refusal to answer
// with; an exception is no client's doing and becomes the web UI's generic
// 500 shape.
template <typename Work>
Response answer(Work&& work) {
    // A refusal is an expected outcome and keeps its own status, while a std::exception is logged
    // as an error and answered with 500. Because the exception ends here, the code after a call to
    // this function still runs, which queueJob needs to close the progress entry and reply.
    try {
        Outcome<std::string> text = work();
        if (!text)
            return refused(text.refusal());
        return jsonText(std::move(*text));
    } catch (const std::exception& error) {
        common::logError(logCategory, "job failed").field("error", error.what());
        return common::jsonResponse(
            {{"error", "RuntimeError"}, {"detail", ""}, {"body", ""}, {"errors", error.what()}},
            500);
    }
}

Response modelsReply(const ModelCatalog& catalog) {
    ordered_json list = ordered_json::array();
    // A model without a config gets JSON null there, since a default-constructed ordered_json is
    // null; the key itself stays in the entry.
    for (const ModelEntry& m : catalog.models())
        list.push_back({{"title", m.title},
                        {"model_name", m.modelName},
                        {"hash", m.hash},
                        {"sha256", m.sha256},
                        {"filename", m.filename},
                        {"config", m.config ? ordered_json(*m.config) : ordered_json()}});
    return common::jsonResponse(list);
}

Response samplersReply() {
    ordered_json list = ordered_json::array();
    for (const SamplerInfo& s : samplers()) {
        ordered_json options = ordered_json::object();
        // Options are listed only when they apply, so a sampler without special traits gets an
        // empty object rather than false or empty values.
        if (!s.defaultScheduler.empty())
            options["scheduler"] = s.defaultScheduler;
        if (s.usesEnsd)
            options["uses_ensd"] = true;
        if (s.secondOrder)
            options["second_order"] = true;
        list.push_back({{"name", s.name}, {"aliases", s.aliases}, {"options", options}});
    }
    return common::jsonResponse(list);
}

Response upscalersReply() {
    ordered_json list = ordered_json::array();
    for (const UpscalerInfo& u : upscalers())
        list.push_back({{"name", u.name},
                        {"model_name", nullptr},
                        {"model_path", nullptr},
                        {"model_url", nullptr},
                        {"scale", u.scale}});
    return common::jsonResponse(list);
}

Response optionsReply(const ModelCatalog& catalog) {
    // The checkpoint title and hash follow the catalog's current model, which a job can change
    // through its override settings. The other values are constants.
    const ModelEntry& model = catalog.current();
    return common::jsonResponse({
        {"sd_model_checkpoint", model.title},
        {"sd_checkpoint_hash", model.sha256},
        {"sd_vae", "Automatic"},
        {"CLIP_stop_at_last_layers", 1},
        {"eta_noise_seed_delta", 0},
        {"samples_format", "png"},
        {"return_grid", true},
        {"grid_save", true},
        {"grid_only_if_multiple", true},
        {"n_rows", -1},
        {"face_restoration_model", "CodeFormer"},
        {"randn_source", "GPU"},
        {"add_model_hash_to_info", true},
        {"add_model_name_to_info", true},
        {"add_version_to_infotext", true},
    });
}

// The web UI answers unknown paths and methods with {"detail": "..."}.
Response formatRouterError(const common::ErrorReply& error) {
    // Statuses other than 404 and 405 keep the router's own message.
    switch (error.status) {
    case 404:
        return detailResponse(404, "Not Found");
    case 405:
        return detailResponse(405, "Method Not Allowed");
    default:
        return detailResponse(error.status, error.message);
    }
}

} // namespace

// The generator receives models_ and progress_, so the header must go on declaring both before
// generator_; members are built in declaration order, not in the order of this list. The pools
// come last and are therefore destroyed first, before the objects their tasks use. The job pool's
// single worker is what keeps jobs from overlapping.
DiffusionService::DiffusionService(ServiceOptions options)
    : options_(std::move(options))
    , models_(options_.models)
    , generator_(models_, progress_, options_.stepTime)
    , jobs_(1, options_.maxWaitingJobs)
    , pictureReaders_(2, 64) {}

DiffusionService::~DiffusionService() {
    stop();
}

void DiffusionService::stop() {
    // The flag must be set before the pool is stopped: a waiting task that still gets its turn
    // then sees it and answers 503 instead of starting to paint.
    stopping_ = true;
    jobs_.stop();
    pictureReaders_.stop();
}

void DiffusionService::queueJob(Request request, Reply reply, JobKind kind) {
    // The body is read here so that bad requests are answered at once,
    // without waiting behind the running job.
    std::shared_ptr<GenerationRequest> job;
    // On success the text is empty and the response is dropped; the wrapper is used here for its
    // refusal and exception handling. Whether `job` was set tells the two cases apart.
    Response refusal = answer([&]() -> Outcome<std::string> {
        Outcome<GenerationRequest> read = readGenerationRequest(request.body, kind);
        if (!read)
            return read.refusal();
        // The task below captures this pointer, so copying the task does not copy the prompts and
        // base64 pictures.
        job = std::make_shared<GenerationRequest>(std::move(*read));
        return std::string();
    });
    if (!job) {
        reply(std::move(refusal));
        return;
    }
    // `reply` is captured by copy because it is needed again below when the pool does not take the
    // task.
    const bool queued = jobs_.submit([this, job, reply] {
        if (stopping_) {
            reply(failureResponse(ApiFailure(503, "The server is shutting down")));
            return;
        }
        // The job stays in the progress report until its reply is made, so that
        // polls never see it idle while its pictures are being encoded.
        Response response = answer([&]() -> Outcome<std::string> {
            const auto started = std::chrono::steady_clock::now();
            const Outcome<JobResult> result = generator_.run(*job);
            if (!result)
                return result.refusal();
            common::logInfo(logCategory, "job done")
                .field("kind", job->kind == JobKind::Txt2Img ? "txt2img" : "img2img")
                .field("pictures", result->pngFiles.size())
                .field("ms", std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - started)
                                 .count());
            return jobReplyJson(*job, *result);
        });
        // Reached after success, refusal and std::exception alike. It comes before the reply, so a
        // client that polls progress once it has its answer no longer finds this job there.
        progress_.endJob();
        reply(std::move(response));
    });
    // The task was not accepted and will not reply, so the answer has to come from here.
    if (!queued)
        reply(failureResponse(ApiFailure(503, "Too many jobs are waiting")));
}

void DiffusionService::addRoutes(common::Router& router) {
    const common::RouteOptions bigBodies{options_.maxBodyBytes};
    router.setErrorFormatter(formatRouterError);
    router.addAsync(
        "POST", "/sdapi/v1/txt2img",
        [this](Request r, Reply reply) {
            queueJob(std::move(r), std::move(reply), JobKind::Txt2Img);
        },
        bigBodies);
    router.addAsync(
        "POST", "/sdapi/v1/img2img",
        [this](Request r, Reply reply) {
            queueJob(std::move(r), std::move(reply), JobKind::Img2Img);
        },
        bigBodies);
    router.addAsync(
        "POST", "/sdapi/v1/png-info",
        [this](Request r, Reply reply) {
            // The body moves into shared storage because the task outlives this handler, and
            // copies of the task then share one body.
            auto body = std::make_shared<std::string>(std::move(r.body));
            if (!pictureReaders_.submit(
                    [body, reply] { reply(answer([&] { return pngInfoReplyJson(*body); })); }))
                reply(failureResponse(ApiFailure(503, "Too many pictures are waiting")));
        },
        bigBodies);
    // Answers at once without waiting for the job to end; the generator notices the interrupt at
    // its next waitStep.
    router.post("/sdapi/v1/interrupt", [this](const Request&) {
        progress_.interrupt();
        return jsonText("{}");
    });
    router.get("/sdapi/v1/progress", [this](const Request&) {
        return jsonText(progressReplyJson(progress_.snapshot()));
    });
    router.get("/sdapi/v1/sd-models", [this](const Request&) { return modelsReply(models_); });
    router.get("/sdapi/v1/samplers", [](const Request&) { return samplersReply(); });
    router.get("/sdapi/v1/upscalers", [](const Request&) { return upscalersReply(); });
    router.get("/sdapi/v1/options", [this](const Request&) { return optionsReply(models_); });
}

} // namespace mureva::diffusion
