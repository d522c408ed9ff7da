/*
 * Turns a PromptConfig into the record the back end takes for its kind of request.
 * GenerateRequestParameters picks the builder by requestType and boxes its result behind the
 * common IParameters type. Each builder has the catalog checked first, because the later steps
 * dereference the checkpoint without a null test; the shared fields are filled next, and the
 * fields particular to the kind are set last, replacing shared values where they differ. A refusal
 * is logged once, where it is found, and travels up from there as a failed Outcome.
 */
#include "generation/PictureFileText.h"
#include "generation/PromptConfig.h"
#include "platform/Log.h"

namespace Tavelo {
namespace {

using Wire = AiWireRecords;
using Checkpoint = AiData::AiModelCheckpoint;

std::optional<std::string> utf8OrNull(const std::optional<QString>& text) {
    return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}
// A null QString becomes an absent value, while an empty one that is not null is kept as an empty
// string.
std::optional<std::string> utf8OrNull(const QString& text) {
    return text.isNull() ? std::nullopt : std::optional<std::string>(text.toStdString());
}

bool isNullOrEmpty(const std::optional<QString>& path) {
    return !path || path->isEmpty();
}

// Logs and fails in one step. Code that only passes on a failure it was handed builds the Outcome
// itself, or the same message would be logged twice.
template <typename Record>
Outcome<Record> refuse(const QString& message) {
    Log::warning(message, Log::generation());
    return Outcome<Record>::failure(message);
}

// Why the catalog cannot serve this configuration, or empty when it can.
QString missingFromCatalog(const PromptConfig& config) {
    // The base model, the tags and the add-on networks are looked up in that order, and the first
    // one missing gives the message. An empty result is what lets callers dereference
    // getCheckpointById for this configuration.
    const auto& catalog = AiData::Instance();
    if (!catalog.getCheckpointById(config.base_model_id))
        return QStringLiteral("The base model %1 is not in the catalog").arg(config.base_model_id);
    for (const int id : config.selectedTags) {
        if (!catalog.getTagById(id))
            return QStringLiteral("The tag %1 is not in the catalog").arg(id);
    }
    for (const auto& entry : config.selectedAiNetworks) {
        if (!catalog.getAdditionalNetworkById(entry.id))
            return QStringLiteral("The add-on network %1 is not in the catalog").arg(entry.id);
    }
    return {};
}

// The fields every job kind sets the same way.
void fillCommon(const PromptConfig& config, const Checkpoint& checkpoint,
                Wire::Txt2ImgParameters& job) {
    job.seed = config.seed;
    job.subseed = -1;
    job.n_iter = 1;
    job.firstphase_width = 0;
    job.firstphase_height = 0;
    job.width = config.width;
    job.height = config.height;
    job.tiling = false;
    job.restore_faces = config.restore_faces;
    job.eta = checkpoint.default_eta;
    job.s_churn = 0;
    job.s_tmax = 0;
    job.s_tmin = 0;
    job.s_noise = 1;
    Wire::Txt2ImgParameters::OverrideSetting settings;
    settings.sd_model_checkpoint = utf8OrNull(checkpoint.filename);
    settings.CLIP_stop_at_last_layers = checkpoint.default_clip_skip;
    settings.eta_noise_seed_delta = static_cast<float>(checkpoint.default_ensd);
    settings.sd_vae = utf8OrNull(checkpoint.vae_name);
    // The checkpoint and its settings travel inside the job, so each request names the model it
    // wants.
    job.override_settings = settings;
    job.override_settings_restore_afterwards = false;
    job.prompt = config.getPositivePrompt().toStdString();
    job.negative_prompt = config.getNegativePrompt().toStdString();
    job.runpod_endpoint = checkpoint.runpod_endpoint.toStdString();
}

// Text-to-image and pose jobs take the checkpoint's defaults where the
// configuration holds the not-set sentinels.
void fillSamplingWithDefaults(const PromptConfig& config, const Checkpoint& checkpoint,
                              Wire::Txt2ImgParameters& job) {
    job.enable_hr = false;
    // Only the exact sentinel is replaced; other values pass unchanged, even unusual ones.
    job.steps = config.steps == AiData::STEPS_NULL ? checkpoint.default_steps : config.steps;
    job.cfg_scale = config.cfg == AiData::CFG_NULL ? checkpoint.default_cfg : config.cfg;
    // A sampler that is set wins over the checkpoint's. When neither names one, the field stays
    // absent.
    job.sampler_index = config.sampler_index ? config.sampler_index->toStdString()
                                             : utf8OrNull(checkpoint.default_sampler_index);
}

// What a job kind does with imageMaskPath: Ignored never looks at it, Required refuses the job
// without it, and WhenSet sends the mask if there is a path and goes on without one otherwise.
enum class MaskUse { Ignored, Required, WhenSet };

// The checks every job with an input picture makes, then the base64 text of
// the picture, read and encoded once per job.
Outcome<std::string> checkedInputPicture(const PromptConfig& config, const QString& recordName,
                                         MaskUse maskUse) {
    using Text = std::string;
    // The cheap checks come first, so no file is read for a job that would be refused anyway.
    if (isNullOrEmpty(config.imageInputPath))
        return refuse<Text>(
            QStringLiteral("imageInputPath is null or empty, cannot generate %1").arg(recordName));
    if (maskUse == MaskUse::Required && isNullOrEmpty(config.imageMaskPath))
        return refuse<Text>(
            QStringLiteral("imageMaskPath is null or empty, cannot generate %1").arg(recordName));
    if (const auto missing = missingFromCatalog(config); !missing.isEmpty())
        return refuse<Text>(missing);
    auto input = readPictureFileAsBase64(*config.imageInputPath, QStringLiteral("input"));
    if (!input)
        return refuse<Text>(input.message());
    return input;
}

// The fields the three image-input job kinds share.
Outcome<Wire::Img2ImgParameters> img2ImgBase(const PromptConfig& config, MaskUse maskUse) {
    using Record = Wire::Img2ImgParameters;
    // This call also checks the catalog, which the checkpoint lookup further down relies on. All
    // three image-input kinds are named Img2ImgParameters in its messages.
    auto input = checkedInputPicture(config, QStringLiteral("Img2ImgParameters"), maskUse);
    if (!input)
        return Outcome<Record>::failure(input.message());
    Record job;
    // With WhenSet, an empty path only leaves the mask out, but a path whose file cannot be read
    // still refuses the whole job, so a mask the user chose is not silently dropped.
    if (maskUse != MaskUse::Ignored && !isNullOrEmpty(config.imageMaskPath)) {
        auto mask = readPictureFileAsBase64(*config.imageMaskPath, QStringLiteral("mask"));
        if (!mask)
            return refuse<Record>(mask.message());
        job.mask = std::move(mask).value();
    }
    // The lookup cannot give null here, because checkedInputPicture has already refused a base
    // model the catalog does not know.
    fillCommon(config, *AiData::Instance().getCheckpointById(config.base_model_id), job);
    job.batch_size = config.batch_size;
    // Steps, scale and sampler go out as the configuration holds them; fillSamplingWithDefaults is
    // not applied to image-input jobs.
    job.steps = config.steps;
    job.cfg_scale = config.cfg;
    job.sampler_index = utf8OrNull(config.sampler_index);
    job.denoising_strength = config.denoise_strength;
    job.init_images = std::vector<std::string>{};
    // The encoded picture can be large, so it is moved rather than copied, and input must not be
    // read after this.
    job.init_images->push_back(std::move(input).value());
    job.image_cfg_scale = 1.5f;
    job.initial_noise_multiplier = 1;
    job.mask_blur = 8;
    job.inpaint_full_res = false; // the inpaint screen's fill-area choice does not travel
    job.inpaint_full_res_padding = 32;
    job.inpainting_mask_invert = 0;
    job.script_name = "";
    job.script_args = std::vector<Json>{};
    return job;
}

} // namespace

Outcome<AiData::Txt2ImgParameters> PromptConfig::GenerateTxt2ImgParameters() const {
    // This kind has no input picture, so it makes the catalog check itself; the others get it
    // through checkedInputPicture.
    if (const auto missing = missingFromCatalog(*this); !missing.isEmpty())
        return refuse<Wire::Txt2ImgParameters>(missing);
    const auto& checkpoint = *AiData::Instance().getCheckpointById(base_model_id);
    Wire::Txt2ImgParameters job;
    fillCommon(*this, checkpoint, job);
    fillSamplingWithDefaults(*this, checkpoint, job);
    job.batch_size = batch_size;
    return job;
}

Outcome<AiData::Txt2ImgControlNetParameters>
PromptConfig::GenerateTxt2ImgControlNetParameters() const {
    using Record = Wire::Txt2ImgControlNetParameters;
    // The mask is ignored: a path left in the configuration neither blocks a pose job nor travels
    // with it.
    auto input =
        checkedInputPicture(*this, QStringLiteral("Txt2ImgControlNetParameters"), MaskUse::Ignored);
    if (!input)
        return Outcome<Record>::failure(input.message());
    const auto& checkpoint = *AiData::Instance().getCheckpointById(base_model_id);
    Record job;
    fillCommon(*this, checkpoint, job);
    fillSamplingWithDefaults(*this, checkpoint, job);
    // Pose jobs make one picture per batch, whatever batch_size the configuration holds.
    job.batch_size = 1;

    std::vector<Wire::ControlnetArg> units(1);
    auto& pose = units.front();
    pose.input_image = std::move(input).value();
    pose.module = controlnet_pose_module.toStdString();
    pose.model = "control_v11p_sd15_openpose [cab727d4]";
    pose.weight = controlnet_weight;
    pose.guidance_start = controlnet_startStep;
    pose.guidance_end = controlnet_endStep;
    if (controlnet_useDepth) {
        // The copy is taken once the pose unit is complete, so only the module and the model need
        // replacing. The push_back below may move the vector's storage, which would leave the
        // reference pose dangling, so pose must not be used after it.
        auto depth = units.front(); // the same picture text, weight and guidance window
        depth.module = "depth_leres++";
        depth.model = "control_v11f1p_sd15_depth [cfd03158]";
        units.push_back(std::move(depth));
    }
    job.alwayson_scripts = Wire::AlwaysOnScripts{Wire::Controlnet{std::move(units)}};
    return job;
}

Outcome<AiData::Img2ImgParameters> PromptConfig::GenerateImg2ImgParameters() const {
    auto job = img2ImgBase(*this, MaskUse::Ignored);
    // A failed Outcome has no record to write to, so the fields are set only on success and the
    // failure is returned as it came.
    if (job) {
        job->inpainting_fill = 0;
        job->include_init_images = true;
    }
    return job;
}

Outcome<AiData::Img2ImgParameters> PromptConfig::GenerateImg2ImgInpaintParameters() const {
    // Required makes the base refuse the job before reading any file when no mask path is set.
    auto job = img2ImgBase(*this, MaskUse::Required);
    if (job) {
        job->inpainting_fill = 1;
        job->include_init_images = true;
    }
    return job;
}

Outcome<AiData::Img2ImgParameters> PromptConfig::GenerateImg2ImgUpscaleParameters() const {
    auto job = img2ImgBase(*this, MaskUse::WhenSet);
    if (job) {
        // Replaces the configured batch size that the base has just filled in; the script name and
        // arguments below replace base values in the same way.
        job->batch_size = 1;
        job->inpainting_fill = 1;
        job->script_name = "Ultimate SD upscale";
        AiData::UltimateUpscalerParameters upscaler;
        upscaler.custom_scale = scaleBy;
        // The target size is the configured size times the factor: a width of 512 with scaleBy 2
        // gives 1024. The job's own width and height keep the unscaled values from fillCommon.
        upscaler.custom_width = width * scaleBy;
        upscaler.custom_height = height * scaleBy;
        job->script_args = upscaler.getScriptArgs();
    }
    return job;
}

Outcome<std::unique_ptr<AiData::IParameters>> PromptConfig::GenerateRequestParameters() const {
    using Result = Outcome<std::unique_ptr<AiData::IParameters>>;
    // Takes any builder's Outcome. The record type is deduced from the value, so the box holds the
    // concrete record and the caller sees only the IParameters interface.
    const auto boxed = [](auto&& job) -> Result {
        if (!job)
            return Result::failure(job.message());
        using Record = std::decay_t<decltype(job.value())>;
        return Result(std::make_unique<Record>(std::move(job).value()));
    };
    switch (requestType) {
    case RequestType::TXT2IMG:
        return boxed(GenerateTxt2ImgParameters());
    case RequestType::UPSCALE:
        return boxed(GenerateImg2ImgUpscaleParameters());
    case RequestType::INPAINT:
        return boxed(GenerateImg2ImgInpaintParameters());
    case RequestType::IMG2IMG:
        return boxed(GenerateImg2ImgParameters());
    case RequestType::POSE:
        return boxed(GenerateTxt2ImgControlNetParameters());
    }
    // Reached when requestType holds a number outside the listed cases. The switch has no default,
    // so compilers can warn when a new request type is not handled.
    return Result::failure(QStringLiteral("Unknown request type %1").arg(int(requestType)));
}

} // namespace Tavelo
