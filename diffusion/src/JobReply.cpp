/*
 * Serialises a finished job and a progress snapshot as the JSON bodies of their replies. A job
 * reply holds the pictures as base64, the request's own parameters and an "info" member, which is
 * a JSON document stored as a string and therefore serialised twice. Both replies pass through
 * dumpJson, so text is encoded under the same rules throughout.
 */
#include "JobReply.h"

#include "JobInfotext.h"
#include "mureva/common/Base64.h"

#include <nlohmann/json.hpp>

namespace mureva::diffusion {
namespace {

using nlohmann::ordered_json;

std::string dumpJson(const ordered_json& value, bool asciiOnly) {
    // Indent -1 gives compact output. The replace handler puts U+FFFD in place of invalid UTF-8,
    // where the library's default would throw, so a prompt with broken bytes still gets a reply.
    return value.dump(-1, ' ', asciiOnly, ordered_json::error_handler_t::replace);
}

// The job's description, with the members the web UI's "info" carries.
ordered_json infoJson(const GenerationRequest& r, const JobResult& job) {
    // The prompts are repeated once per seed so that the "all_" arrays line up by picture. At
    // least one seed and one subseed are needed, because front() is called on both lists.
    const std::size_t count = job.seeds.size();
    ordered_json extras = ordered_json::object();
    for (const auto& [key, value] : job.extraParameters)
        extras[key] = value;
    // Without a VAE both of its members become null rather than empty strings, as a
    // default-constructed ordered_json is null.
    const bool hasVae = !job.vae.empty();
    return {
        {"prompt", r.prompt},
        {"all_prompts", std::vector<std::string>(count, r.prompt)},
        {"negative_prompt", r.negativePrompt},
        {"all_negative_prompts", std::vector<std::string>(count, r.negativePrompt)},
        {"seed", job.seeds.front()},
        {"all_seeds", job.seeds},
        {"subseed", job.subseeds.front()},
        {"all_subseeds", job.subseeds},
        {"subseed_strength", r.subseedStrength},
        {"width", job.width},
        {"height", job.height},
        {"sampler_name", job.sampler},
        {"cfg_scale", r.cfgScale},
        {"steps", job.steps},
        {"batch_size", job.batchSize},
        {"restore_faces", r.restoreFaces},
        {"face_restoration_model", r.restoreFaces ? ordered_json("CodeFormer") : ordered_json()},
        {"sd_model_name", job.model->modelName},
        {"sd_model_hash", job.model->hash},
        {"sd_vae_name", hasVae ? ordered_json(job.vae) : ordered_json()},
        {"sd_vae_hash", hasVae ? ordered_json(vaeHash(job.vae)) : ordered_json()},
        {"seed_resize_from_w", r.seedResizeFromW},
        {"seed_resize_from_h", r.seedResizeFromH},
        {"denoising_strength", r.denoisingStrength},
        {"extra_generation_params", extras},
        {"index_of_first_image", job.indexOfFirstImage},
        {"infotexts", job.infotexts},
        {"styles", ordered_json::array()},
        {"job_timestamp", job.jobTimestamp},
        {"clip_skip", r.overrides.clipSkip},
        {"is_using_inpainting_conditioning", false},
        {"version", serverVersion},
    };
}

} // namespace

std::string jobReplyJson(const GenerationRequest& r, const JobResult& job) {
    ordered_json images = ordered_json::array();
    // When pictures are not wanted, "images" is still present as an empty array.
    if (r.sendImages)
        for (const std::string& png : job.pngFiles)
            images.push_back(common::base64Encode(png));
    const ordered_json reply = {
        {"images", std::move(images)},
        {"parameters", *r.parameters},
        {"info", dumpJson(infoJson(r, job), true)},
    };
    return dumpJson(reply, false);
}

std::string progressReplyJson(const ProgressState& s) {
    // The figures are derived from the same state that is reported below.
    const ProgressFigures figures = progressFigures(s);
    const ordered_json reply = {
        {"progress", figures.progress},
        {"eta_relative", figures.etaRelative},
        {"state",
         {{"skipped", s.skipped},
          {"interrupted", s.interrupted},
          {"stopping_generation", s.stoppingGeneration},
          {"job", s.job},
          {"job_count", s.jobCount},
          {"job_timestamp", s.jobTimestamp},
          {"job_no", s.jobNo},
          {"sampling_step", s.samplingStep},
          {"sampling_steps", s.samplingSteps}}},
        {"current_image", nullptr},
        {"textinfo", nullptr},
    };
    return dumpJson(reply, false);
}

} // namespace mureva::diffusion
