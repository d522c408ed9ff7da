/*
 * Turns the job, progress and picture-metadata records into the JSON bodies the app sends.
 * toJsonText runs the record's own toJson and dumps the result. Nested records go through the
 * overloads in the unnamed namespace, and derived jobs extend the object their base writes. An
 * unset optional record or list becomes null rather than being left out, so a body keeps its
 * top-level keys whatever is filled in.
 */
#include "generation/WireRecords.h"

namespace Tavelo {
namespace {

using JsonFields::fromFloat;
using JsonFields::fromText;
using Wire = AiWireRecords;

Json toJson(const Wire::Txt2ImgParameters::OverrideSetting& setting) {
    // The number given to ObjectWriter equals the count of add calls, here 4, as in the other
    // records that start a new object; keep the two in step.
    return JsonFields::ObjectWriter(4)
        .add("sd_model_checkpoint", fromText(setting.sd_model_checkpoint))
        .add("CLIP_stop_at_last_layers", setting.CLIP_stop_at_last_layers)
        .add("eta_noise_seed_delta", fromFloat(setting.eta_noise_seed_delta))
        .add("sd_vae", fromText(setting.sd_vae))
        .take();
}

Json toJson(const Wire::ControlnetArg& unit) {
    return JsonFields::ObjectWriter(7)
        .add("input_image", fromText(unit.input_image))
        .add("model", unit.model)
        .add("module", unit.module)
        .add("weight", fromFloat(unit.weight))
        .add("resize_mode", unit.resize_mode)
        .add("guidance_start", fromFloat(unit.guidance_start))
        .add("guidance_end", fromFloat(unit.guidance_end))
        .take();
}

// Three states stay apart: no controlnet gives {"controlnet": null}, one without args gives
// {"controlnet": {"args": null}}, and an empty list gives {"controlnet": {"args": []}}.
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
    // Starting from an array rather than a default Json makes an empty vector come out as [],
    // distinct from the null of an unset one.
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
    return JsonFields::ObjectWriter(3)
        .add("api_name", api_name)
        .add("runpod_task_id", runpod_task_id)
        .add("runpod_endpoint", runpod_endpoint)
        .take();
}

// The nested call is spelled Tavelo::toJson because the member toJson hides the overloads above.
// readFrom reads the same 31 keys, so a member added here belongs there too.
Json AiWireRecords::Txt2ImgParameters::toJson() const {
    return JsonFields::ObjectWriter(31)
        .add("api_name", api_name)
        .add("runpod_endpoint", runpod_endpoint)
        .add("enable_hr", enable_hr)
        .add("denoising_strength", fromFloat(denoising_strength))
        .add("firstphase_width", firstphase_width)
        .add("firstphase_height", firstphase_height)
        .add("prompt", fromText(prompt))
        .add("styles", styles)
        .add("seed", seed)
        .add("subseed", subseed)
        .add("subseed_strength", fromFloat(subseed_strength))
        .add("seed_resize_from_h", seed_resize_from_h)
        .add("seed_resize_from_w", seed_resize_from_w)
        .add("sampler_name", fromText(sampler_name))
        .add("batch_size", batch_size)
        .add("n_iter", n_iter)
        .add("steps", steps)
        .add("cfg_scale", cfg_scale)
        .add("width", width)
        .add("height", height)
        .add("restore_faces", restore_faces)
        .add("tiling", tiling)
        .add("negative_prompt", fromText(negative_prompt))
        .add("eta", fromFloat(eta))
        .add("s_churn", s_churn)
        .add("s_tmax", s_tmax)
        .add("s_tmin", s_tmin)
        .add("s_noise", s_noise)
        .add("override_settings", override_settings ? Tavelo::toJson(*override_settings) : Json())
        .add("override_settings_restore_afterwards", override_settings_restore_afterwards)
        .add("sampler_index", fromText(sampler_index))
        .take();
}

Json AiWireRecords::Txt2ImgControlNetParameters::toJson() const {
    // The base is named explicitly, since a plain toJson() would call this override again without
    // end.
    return JsonFields::ObjectWriter(Txt2ImgParameters::toJson())
        .add("alwayson_scripts", alwayson_scripts ? Tavelo::toJson(*alwayson_scripts) : Json())
        .take();
}

// Adds 13 members to the base's 31. The constructor has already put "img2img" into the inherited
// api_name, so the base writes the right name and it is not added again.
Json AiWireRecords::Img2ImgParameters::toJson() const {
    return JsonFields::ObjectWriter(Txt2ImgParameters::toJson())
        .add("init_images", arrayOrNull(init_images, [](const std::string& s) { return Json(s); }))
        .add("resize_mode", resize_mode)
        .add("image_cfg_scale", fromFloat(image_cfg_scale))
        .add("mask", fromText(mask))
        .add("mask_blur", mask_blur)
        .add("inpainting_fill", inpainting_fill)
        .add("inpaint_full_res_padding", inpaint_full_res_padding)
        .add("inpainting_mask_invert", inpainting_mask_invert)
        .add("initial_noise_multiplier", fromFloat(initial_noise_multiplier))
        .add("inpaint_full_res", inpaint_full_res)
        .add("include_init_images", include_init_images)
        .add("script_name", fromText(script_name))
        .add("script_args", arrayOrNull(script_args, [](const Json& value) { return value; }))
        .take();
}

// The values carry no names, so position alone gives them meaning: tile_width sits at index 1,
// mask_blur at 3, custom_scale at 17. Dropping the leading null or reordering entries would shift
// the rest.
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
