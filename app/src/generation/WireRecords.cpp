#include "generation/WireRecords.h"

namespace Tavelo {
namespace {

using JsonFields::fromFloat;
using JsonFields::fromText;
using Wire = AiWireRecords;

Json toJson(const Wire::Txt2ImgParameters::OverrideSetting& setting) {
    return Json{
        {"sd_model_checkpoint", fromText(setting.sd_model_checkpoint)},
        {"CLIP_stop_at_last_layers", setting.CLIP_stop_at_last_layers},
        {"eta_noise_seed_delta", fromFloat(setting.eta_noise_seed_delta)},
        {"sd_vae", fromText(setting.sd_vae)},
    };
}

Json toJson(const Wire::ControlnetArg& unit) {
    return Json{
        {"input_image", fromText(unit.input_image)},
        {"model", unit.model},
        {"module", unit.module},
        {"weight", fromFloat(unit.weight)},
        {"resize_mode", unit.resize_mode},
        {"guidance_start", fromFloat(unit.guidance_start)},
        {"guidance_end", fromFloat(unit.guidance_end)},
    };
}

Json toJson(const Wire::AlwaysOnScripts& scripts) {
    if (!scripts.controlnet)
        return Json{{"controlnet", nullptr}};
    Json args;
    if (scripts.controlnet->args) {
        args = Json::array();
        for (const auto& unit : *scripts.controlnet->args)
            args.push_back(toJson(unit));
    }
    return Json{{"controlnet", Json{{"args", std::move(args)}}}};
}

template <typename T, typename Convert>
Json arrayOrNull(const std::optional<std::vector<T>>& values, Convert convert) {
    if (!values)
        return nullptr;
    auto array = Json::array();
    for (const auto& value : *values)
        array.push_back(convert(value));
    return array;
}

} // namespace

std::string AiWireRecords::IParameters::toJsonText() const {
    return dumpJson(toJson());
}

Json AiWireRecords::ProgressParameters::toJson() const {
    return Json{
        {"api_name", api_name},
        {"runpod_task_id", runpod_task_id},
        {"runpod_endpoint", runpod_endpoint},
    };
}

Json AiWireRecords::Txt2ImgParameters::toJson() const {
    return Json{
        {"api_name", api_name},
        {"runpod_endpoint", runpod_endpoint},
        {"enable_hr", enable_hr},
        {"denoising_strength", fromFloat(denoising_strength)},
        {"firstphase_width", firstphase_width},
        {"firstphase_height", firstphase_height},
        {"prompt", fromText(prompt)},
        {"styles", styles},
        {"seed", seed},
        {"subseed", subseed},
        {"subseed_strength", fromFloat(subseed_strength)},
        {"seed_resize_from_h", seed_resize_from_h},
        {"seed_resize_from_w", seed_resize_from_w},
        {"sampler_name", fromText(sampler_name)},
        {"batch_size", batch_size},
        {"n_iter", n_iter},
        {"steps", steps},
        {"cfg_scale", cfg_scale},
        {"width", width},
        {"height", height},
        {"restore_faces", restore_faces},
        {"tiling", tiling},
        {"negative_prompt", fromText(negative_prompt)},
        {"eta", fromFloat(eta)},
        {"s_churn", s_churn},
        {"s_tmax", s_tmax},
        {"s_tmin", s_tmin},
        {"s_noise", s_noise},
        {"override_settings", override_settings ? Tavelo::toJson(*override_settings) : Json()},
        {"override_settings_restore_afterwards", override_settings_restore_afterwards},
        {"sampler_index", fromText(sampler_index)},
    };
}

Json AiWireRecords::Txt2ImgControlNetParameters::toJson() const {
    auto json = Txt2ImgParameters::toJson();
    json["alwayson_scripts"] = alwayson_scripts ? Tavelo::toJson(*alwayson_scripts) : Json();
    return json;
}

Json AiWireRecords::Img2ImgParameters::toJson() const {
    auto json = Txt2ImgParameters::toJson();
    json["init_images"] = arrayOrNull(init_images, [](const std::string& s) { return Json(s); });
    json["resize_mode"] = resize_mode;
    json["image_cfg_scale"] = fromFloat(image_cfg_scale);
    json["mask"] = fromText(mask);
    json["mask_blur"] = mask_blur;
    json["inpainting_fill"] = inpainting_fill;
    json["inpaint_full_res_padding"] = inpaint_full_res_padding;
    json["inpainting_mask_invert"] = inpainting_mask_invert;
    json["initial_noise_multiplier"] = fromFloat(initial_noise_multiplier);
    json["inpaint_full_res"] = inpaint_full_res;
    json["include_init_images"] = include_init_images;
    json["script_name"] = fromText(script_name);
    json["script_args"] = arrayOrNull(script_args, [](const Json& value) { return value; });
    return json;
}

std::vector<Json> AiWireRecords::UltimateUpscalerParameters::getScriptArgs() const {
    return {nullptr,
            tile_width,
            tile_height,
            mask_blur,
            padding,
            seams_fix_width,
            fromFloat(seams_fix_denoise),
            seams_fix_padding,
            upscaler_index,
            save_upscaled_image,
            redraw_mode,
            save_seams_fix_image,
            seams_fix_mask_blur,
            seams_fix_type,
            target_size_type,
            custom_width,
            custom_height,
            custom_scale};
}

Json PngInfoParameters::toJson() const {
    return Json{{"image", fromText(image)}};
}

} // namespace Tavelo
