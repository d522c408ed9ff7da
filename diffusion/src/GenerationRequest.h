#pragma once

// One txt2img or img2img job as the generator needs it, read from a request
// body with the web UI's defaults. Pictures stay base64 text here; they are
// decoded when the job runs, off the network threads.

#include "ControlNet.h"
#include "Outcome.h"
#include "RequestModel.h"
#include "UpscaleScript.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mureva::diffusion {

struct OverrideSettings {
    std::optional<std::string> checkpoint; // sd_model_checkpoint
    std::optional<std::string> vae;        // sd_vae
    int clipSkip = 1;                      // CLIP_stop_at_last_layers
    double ensd = 0.0;                     // eta_noise_seed_delta
};

struct GenerationRequest {
    JobKind kind = JobKind::Txt2Img;
    std::string prompt;
    std::string negativePrompt;
    std::int64_t seed = -1;
    std::int64_t subseed = -1;
    double subseedStrength = 0.0;
    int seedResizeFromW = -1;
    int seedResizeFromH = -1;
    std::string sampler;   // sampler_name, else sampler_index
    std::string scheduler; // the request's own field, "" when absent
    int batchSize = 1;
    int nIter = 1;
    int steps = 50;
    double cfgScale = 7.0;
    int width = 512;
    int height = 512;
    bool restoreFaces = false;
    bool tiling = false;
    double denoisingStrength = 0.75;
    bool hires = false; // txt2img second pass: paints at the upscaled size
    int hiresWidth = 0;
    int hiresHeight = 0;
    double hiresScale = 2.0;
    int hiresSteps = 0;
    std::string hiresUpscaler;
    OverrideSettings overrides;
    bool restoreSettingsAfterwards = true;
    bool sendImages = true;
    bool saveImages = false;

    // img2img
    std::vector<std::string> initImages;
    int resizeMode = 0; // 0 just resize, 1 crop and resize, 2 resize and fill, 3 latent upscale
    std::optional<std::string> mask;
    int maskBlur = 4;
    int inpaintingFill = 0; // 0 fill, 1 original, 2 latent noise, 3 latent nothing
    bool inpaintFullRes = true;
    int inpaintFullResPadding = 0;
    bool invertMask = false;

    std::optional<UpscaleSettings> upscale;      // script_name "Ultimate SD upscale"
    std::vector<ControlNetUnit> controlNetUnits; // enabled, valid units only

    // The request as read, every field with its default: the reply's
    // "parameters".
    std::shared_ptr<const nlohmann::ordered_json> parameters;
};

// The job, or why it is refused: ValidationFailure (the 422 shape) or
// ApiFailure (an unknown script, img2img without a picture, a second pass
// beyond the size limits).
Outcome<GenerationRequest> readGenerationRequest(std::string_view body, JobKind kind);

} // namespace mureva::diffusion
