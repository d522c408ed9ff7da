#pragma once

#include "generation/JsonFields.h"
#include "generation/Outcome.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavelo {

// The JSON records exchanged with the generation back end, reached as
// AiData::Txt2ImgParameters and so on. They hold UTF-8 text as it travels
// (the pictures inside them are large base64 texts). Every member is written,
// nulls included; replies are read leniently: unknown keys are ignored and a
// missing or null member keeps its default.
struct AiWireRecords {
    // The base of every body sent to the generation paths.
    struct IParameters {
        virtual ~IParameters() = default;
        virtual Json toJson() const = 0;
        // The body as sent: compact JSON, UTF-8.
        std::string toJsonText() const;
    };

    struct ProgressParameters : IParameters {
        std::string api_name = "progress";
        std::string runpod_task_id;
        std::string runpod_endpoint;

        Json toJson() const override;
    };

    struct Txt2ImgParameters : IParameters {
        // Server settings applied for this one job.
        struct OverrideSetting {
            std::optional<std::string> sd_model_checkpoint;
            int CLIP_stop_at_last_layers = 1;
            float eta_noise_seed_delta = 0;
            std::optional<std::string> sd_vae = "None";
        };

        std::string api_name = "txt2img";
        std::string runpod_endpoint;
        bool enable_hr = false;
        float denoising_strength = 0;
        int firstphase_width = 0;
        int firstphase_height = 0;
        std::optional<std::string> prompt;
        Json styles;
        int seed = 0;
        int subseed = 0;
        float subseed_strength = 0;
        int seed_resize_from_h = 0;
        int seed_resize_from_w = 0;
        std::optional<std::string> sampler_name;
        int batch_size = 0;
        int n_iter = 0;
        int steps = 0;
        double cfg_scale = 0;
        int width = 0;
        int height = 0;
        bool restore_faces = false;
        bool tiling = false;
        std::optional<std::string> negative_prompt;
        float eta = 0;
        double s_churn = 0;
        Json s_tmax;
        double s_tmin = 0;
        double s_noise = 0;
        std::optional<OverrideSetting> override_settings;
        bool override_settings_restore_afterwards = false;
        std::optional<std::string> sampler_index;

        Json toJson() const override;
        // Fills the members from a reply's echo of a job; throws FieldError.
        void readFrom(const Json& object);
    };

    struct ControlnetArg {
        std::optional<std::string> input_image; // base64 of the picture file
        std::string model = "control_v11p_sd15_openpose [cab727d4]";
        std::string module = "openpose_full";
        float weight = 1;
        int resize_mode = 0;
        float guidance_start = 0;
        float guidance_end = 1;
    };

    struct Controlnet {
        std::optional<std::vector<ControlnetArg>> args;
    };

    struct AlwaysOnScripts {
        std::optional<Controlnet> controlnet;
    };

    // A text-to-image job guided by pose (and depth) conditioning units.
    struct Txt2ImgControlNetParameters : Txt2ImgParameters {
        std::optional<AlwaysOnScripts> alwayson_scripts;

        Json toJson() const override;
    };

    // Image-to-image, inpainting and upscaling jobs. Its own api_name replaces
    // the inherited one, so the body carries a single "api_name".
    struct Img2ImgParameters : Txt2ImgParameters {
        Img2ImgParameters() { api_name = "img2img"; }

        std::optional<std::vector<std::string>> init_images; // base64 of picture files
        int resize_mode = 0;
        float image_cfg_scale = 0;
        std::optional<std::string> mask; // base64 of the mask picture file
        int mask_blur = 0;
        int inpainting_fill = 0;
        int inpaint_full_res_padding = 0;
        int inpainting_mask_invert = 0;
        float initial_noise_multiplier = 0;
        bool inpaint_full_res = false;
        bool include_init_images = false;
        std::optional<std::string> script_name;
        std::optional<std::vector<Json>> script_args;

        Json toJson() const override;
    };

    // The arguments of the server's tiled upscaling script; never sent itself.
    struct UltimateUpscalerParameters {
        int tile_width = 512;
        int tile_height = 0;
        int mask_blur = 8;
        int padding = 32;
        int seams_fix_width = 64;
        float seams_fix_denoise = 0.35f;
        int seams_fix_padding = 32;
        int upscaler_index = 3;
        bool save_upscaled_image = true;
        int redraw_mode = 0;
        bool save_seams_fix_image = true;
        int seams_fix_mask_blur = 8;
        int seams_fix_type = 0;
        int target_size_type = 2;
        int custom_width = 0;
        int custom_height = 0;
        int custom_scale = 0;

        // The 18 positional script arguments; the first is unused and null.
        std::vector<Json> getScriptArgs() const;
    };

    // The result of a finished job.
    struct StableDiffusionImageData {
        std::optional<std::vector<std::string>> images;
        std::optional<Txt2ImgParameters> parameters;
        std::optional<std::string> info;

        static Outcome<StableDiffusionImageData> fromJsonText(std::string_view text);
        void readFrom(const Json& object);
    };

    // The reply of the hosted job path, to a job and to a poll.
    struct RunpodResponseData {
        int delayTime = 0;
        int executionTime = 0;
        std::string id;
        std::optional<StableDiffusionImageData> output;
        std::string status;
        std::string error;
        int position = 0; // the place in the queue while IN_QUEUE; 0 when not said

        static Outcome<RunpodResponseData> fromJsonText(std::string_view text);
    };

    // The reply to a progress poll on the self-hosted path.
    struct StableDiffusionProgressData {
        struct State {
            bool skipped = false;
            bool interrupted = false;
            std::optional<std::string> job;
            int job_count = 0;
            std::optional<std::string> job_timestamp;
            int job_no = 0;
            int sampling_step = 0;
            int sampling_steps = 0;
        };

        float progress = 0;
        float eta_relative = 0;
        State state;
        std::optional<std::string> current_image;
        std::optional<std::string> textinfo;

        static Outcome<StableDiffusionProgressData> fromJsonText(std::string_view text);
    };
};

// The body of the picture-metadata request to a diffusion server; AppManager
// knows it as AppManager::PngInfoParameters.
struct PngInfoParameters : AiWireRecords::IParameters {
    std::optional<std::string> image; // base64 of the picture file

    Json toJson() const override;
};

} // namespace Tavelo
