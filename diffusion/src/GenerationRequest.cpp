/*
 * Reads a JSON request body into the GenerationRequest the generator runs. readGenerationBody
 * first validates the body and fills in defaults; the common fields are then copied, followed by
 * the script, the always-on scripts and finally the part specific to img2img or to the second pass
 * of txt2img. The first of these stages to fail decides the refusal. Strictness differs by part:
 * wrongly typed script arguments refuse the job, whereas a bad ControlNet unit is dropped and a
 * mistyped override is ignored. The parsed JSON itself is kept at the end as the reply's
 * parameters.
 */
#include "GenerationRequest.h"

#include "ApiErrors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace mureva::diffusion {
namespace {

using nlohmann::ordered_json;

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of non-ASCII text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Null, numbers and other non-strings give the fallback; an empty string is still a string and is
// returned as it is.
std::string textOr(const ordered_json& value, std::string fallback) {
    return value.is_string() ? value.get<std::string>() : std::move(fallback);
}

// Settings with another name or the wrong type are passed over, leaving that field at its default;
// nothing here refuses a job.
OverrideSettings readOverrides(const ordered_json& settings) {
    OverrideSettings out;
    if (!settings.is_object())
        return out;
    if (auto it = settings.find("sd_model_checkpoint"); it != settings.end() && it->is_string())
        out.checkpoint = it->get<std::string>();
    if (auto it = settings.find("sd_vae"); it != settings.end() && it->is_string())
        out.vae = it->get<std::string>();
    // Numbers outside the range are pulled to its ends: 0 becomes 1 and 20 becomes 12.
    if (auto it = settings.find("CLIP_stop_at_last_layers");
        it != settings.end() && it->is_number())
        out.clipSkip = std::clamp(it->get<int>(), 1, 12);
    if (auto it = settings.find("eta_noise_seed_delta"); it != settings.end() && it->is_number())
        out.ensd = it->get<double>();
    return out;
}

// The script's positional arguments; a wrongly typed one is refused rather
// than silently replaced.
class ScriptArguments {
public:
    // Keeps a reference, so the JSON must outlive this reader. Each read changes its target only
    // when the argument is present and fits; otherwise the target keeps the default it came with.
    explicit ScriptArguments(const ordered_json& args)
        : args_(args) {}

    void integer(std::size_t index, int& target) {
        if (const ordered_json* v = at(index)) {
            // Fractions are cut toward zero, so 8.7 gives 8. Clamping comes before the cast
            // because converting a double beyond the range of int is undefined; 1e12 ends as
            // 1000000.
            if (v->is_number() && !v->is_boolean())
                target = int(std::clamp(v->get<double>(), -1e6, 1e6));
            else
                fail(index, "value is not a valid integer", "type_error.integer");
        }
    }
    void number(std::size_t index, double& target) {
        if (const ordered_json* v = at(index)) {
            if (v->is_number())
                target = v->get<double>();
            else
                fail(index, "value is not a valid float", "type_error.float");
        }
    }
    void boolean(std::size_t index, bool& target) {
        if (const ordered_json* v = at(index)) {
            if (v->is_boolean())
                target = v->get<bool>();
            else if (v->is_number_integer())
                target = v->get<int>() != 0;
            else
                fail(index, "value could not be parsed to a boolean", "type_error.bool");
        }
    }
    // The arguments that did not fit, when any.
    std::optional<ValidationFailure> finish() {
        if (issues_.empty())
            return std::nullopt;
        // Moves the collected issues out, so this is the last call on a reader.
        return ValidationFailure(std::move(issues_));
    }

private:
    // A null argument and one past the end of the list look the same to the callers, so a short
    // list simply leaves the later settings at their defaults.
    const ordered_json* at(std::size_t index) const {
        return index < args_.size() && !args_[index].is_null() ? &args_[index] : nullptr;
    }
    // Only records the problem and lets reading go on, so one reply can name every argument that
    // does not fit.
    void fail(std::size_t index, const char* message, const char* type) {
        issues_.push_back({{"body", "script_args", int(index)}, message, type});
    }

    const ordered_json& args_;
    std::vector<ValidationIssue> issues_;
};

// The indexes are the script's argument positions and form the contract with clients; position 0
// is not read. Only types are checked here. Whether upscalerIndex names an existing upscaler is
// decided when the job runs, and so is the range of the target size.
Outcome<UpscaleSettings> readUpscaleArguments(const ordered_json& args) {
    UpscaleSettings s;
    ScriptArguments in(args);
    in.integer(1, s.tileWidth);
    in.integer(2, s.tileHeight);
    in.integer(3, s.maskBlur);
    in.integer(4, s.padding);
    in.integer(5, s.seamsFixWidth);
    in.number(6, s.seamsFixDenoise);
    in.integer(7, s.seamsFixPadding);
    in.integer(8, s.upscalerIndex);
    in.boolean(9, s.saveUpscaledImage);
    in.integer(10, s.redrawMode);
    in.boolean(11, s.saveSeamsFixImage);
    in.integer(12, s.seamsFixMaskBlur);
    in.integer(13, s.seamsFixType);
    in.integer(14, s.targetSizeType);
    in.integer(15, s.customWidth);
    in.integer(16, s.customHeight);
    in.number(17, s.customScale);
    if (auto refused = in.finish())
        return std::move(*refused);
    return s;
}

// Has three outcomes: a missing or null key gives the fallback, a number within the inclusive
// bounds gives itself, and anything else gives nullopt. For a weight limited to 0 to 2, null
// yields 1.0 and 2.5 yields nullopt, which makes the caller drop the unit.
std::optional<double> numberIn(const ordered_json& unit, const char* key, double fallback,
                               double low, double high) {
    const auto it = unit.find(key);
    if (it == unit.end() || it->is_null())
        return fallback;
    if (!it->is_number() || it->is_boolean() || it->get<double>() < low || it->get<double>() > high)
        return std::nullopt;
    return it->get<double>();
}

// A unit that is disabled or does not validate is skipped, as the extension
// does: the job runs without it.
std::optional<ControlNetUnit> readControlNetUnit(const ordered_json& unit) {
    if (!unit.is_object())
        return std::nullopt;
    const auto enabled = unit.find("enabled");
    // Only a literal true enables a unit; a missing key, 1 or "true" leaves it out.
    if (enabled == unit.end() || !enabled->is_boolean() || !enabled->get<bool>())
        return std::nullopt;
    ControlNetUnit out;
    // "image" takes precedence, and "input_image" is looked at only when the first is missing or
    // null. The value may be the text itself or an object holding it under "image"; other shapes
    // drop the unit. With neither key the text stays empty, which in img2img selects the first
    // input picture.
    for (const char* key : {"image", "input_image"}) {
        const auto it = unit.find(key);
        if (it == unit.end() || it->is_null())
            continue;
        if (it->is_object() && it->contains("image") && (*it)["image"].is_string())
            out.image = (*it)["image"].get<std::string>();
        else if (it->is_string())
            out.image = it->get<std::string>();
        else
            return std::nullopt;
        break;
    }
    // A missing key is read as null, which textOr turns into the default. A wrongly typed name
    // therefore falls back instead of dropping the unit, unlike the numbers below.
    out.module = textOr(unit.value("module", ordered_json()), out.module);
    out.model = textOr(unit.value("model", ordered_json()), out.model);
    out.controlMode = textOr(unit.value("control_mode", ordered_json()), out.controlMode);
    if (const auto mode = unit.find("resize_mode"); mode != unit.end() && !mode->is_null()) {
        // Current versions take the mode's name only; an integer is refused.
        if (!mode->is_string() || !parseControlResizeMode(mode->get<std::string>(), out.resizeMode))
            return std::nullopt;
    }
    const auto weight = numberIn(unit, "weight", 1.0, 0.0, 2.0);
    const auto start = numberIn(unit, "guidance_start", 0.0, 0.0, 1.0);
    const auto end = numberIn(unit, "guidance_end", 1.0, 0.0, 1.0);
    const auto resolution = numberIn(unit, "processor_res", -1.0, -1.0, 4096.0);
    const auto thresholdA = numberIn(unit, "threshold_a", -1.0, -1e9, 1e9);
    const auto thresholdB = numberIn(unit, "threshold_b", -1.0, -1e9, 1e9);
    // One bad number drops the whole unit. Equal start and end are accepted; only a start after
    // the end is not.
    if (!weight || !start || !end || !resolution || !thresholdA || !thresholdB || *start > *end)
        return std::nullopt;
    out.weight = *weight;
    out.guidanceStart = *start;
    out.guidanceEnd = *end;
    out.processorRes = int(*resolution);
    out.thresholdA = *thresholdA;
    out.thresholdB = *thresholdB;
    out.pixelPerfect = unit.value("pixel_perfect", false) == true;
    out.saveDetectedMap = unit.value("save_detected_map", true) != false;
    return out;
}

// Always-on scripts the web UI has besides ControlNet; their arguments do not
// change our pictures, so they are accepted and left alone.
constexpr std::array<const char*, 5> ignoredAlwaysOnScripts = {"extra options", "refiner", "seed",
                                                               "hypertile", "soft inpainting"};

Outcome<std::vector<ControlNetUnit>> readAlwaysOnScripts(const ordered_json& scripts) {
    std::vector<ControlNetUnit> units;
    for (const auto& [name, value] : scripts.items()) {
        // Names are compared in lower case, so "ControlNet" and "controlnet" are the same script,
        // while the refusal below quotes the name as the client wrote it.
        const std::string key = lowerCase(name);
        if (key == "controlnet") {
            // A ControlNet entry without an args array adds no units and does not refuse the job,
            // whereas an unknown script name does.
            if (!value.is_object() || !value.contains("args") || !value["args"].is_array())
                continue;
            for (const ordered_json& unit : value["args"])
                if (auto read = readControlNetUnit(unit))
                    units.push_back(std::move(*read));
        } else if (std::find(ignoredAlwaysOnScripts.begin(), ignoredAlwaysOnScripts.end(), key) ==
                   ignoredAlwaysOnScripts.end()) {
            return ApiFailure(422, "always on script " + name + " not found");
        }
    }
    return units;
}

// Returns nullopt when all went well and a failure otherwise, as readHires does.
std::optional<ApiFailure> readImg2Img(const ordered_json& p, GenerationRequest& r) {
    if (p["init_images"].is_array())
        r.initImages = p["init_images"].get<std::vector<std::string>>();
    if (r.initImages.empty())
        return ApiFailure(404, "Init image not found");
    r.resizeMode = p["resize_mode"].get<int>();
    // An empty mask string counts as no mask, so the job takes the plain img2img path.
    if (p["mask"].is_string() && !p["mask"].get<std::string>().empty())
        r.mask = p["mask"].get<std::string>();
    // "mask_blur" wins whenever it is a number, even 0; otherwise the horizontal blur is used for
    // the whole mask.
    r.maskBlur =
        p["mask_blur"].is_number() ? p["mask_blur"].get<int>() : p["mask_blur_x"].get<int>();
    r.inpaintingFill = p["inpainting_fill"].get<int>();
    r.inpaintFullRes = p["inpaint_full_res"].get<bool>();
    r.inpaintFullResPadding = p["inpaint_full_res_padding"].get<int>();
    r.invertMask = p["inpainting_mask_invert"].get<int>() != 0;
    return std::nullopt;
}

std::optional<ApiFailure> readHires(const ordered_json& p, GenerationRequest& r) {
    const int firstWidth = p["firstphase_width"].get<int>();
    const int firstHeight = p["firstphase_height"].get<int>();
    // The legacy first-pass size: the requested size becomes the final one.
    if (firstWidth != 0 || firstHeight != 0) {
        // This branch applies whatever "enable_hr" says. A side given as 0 keeps the requested
        // length: 1024x1024 with a first phase of 512x0 gives a first pass of 512x1024 and a final
        // size of 1024x1024. Scale, second-pass steps and upscaler keep the struct's defaults.
        r.hires = true;
        r.hiresWidth = r.width;
        r.hiresHeight = r.height;
        r.width = firstWidth > 0 ? firstWidth : r.width;
        r.height = firstHeight > 0 ? firstHeight : r.height;
        return std::nullopt;
    }
    if (!p["enable_hr"].get<bool>())
        return std::nullopt;
    r.hires = true;
    r.hiresScale = p["hr_scale"].get<double>();
    const int resizeX = p["hr_resize_x"].get<int>(), resizeY = p["hr_resize_y"].get<int>();
    // An explicit size overrides the scale for its own side only. With width 513 and scale 1.5 the
    // product 769.5 is cut to 769. The sides stay doubles until the range check has passed,
    // because a huge scale could exceed what an int can hold.
    const double width = resizeX > 0 ? resizeX : std::trunc(r.width * r.hiresScale);
    const double height = resizeY > 0 ? resizeY : std::trunc(r.height * r.hiresScale);
    if (width < 8 || height < 8 || width > 4096 || height > 4096)
        return ApiFailure(422, "The second pass size is outside 8 to 4096 pixels per side");
    r.hiresWidth = int(width);
    r.hiresHeight = int(height);
    // Zero stands for as many steps as the first pass; samplingSteps resolves it.
    r.hiresSteps = p["hr_second_pass_steps"].get<int>();
    r.hiresUpscaler = textOr(p["hr_upscaler"], "Latent");
    return std::nullopt;
}

} // namespace

Outcome<GenerationRequest> readGenerationRequest(std::string_view body, JobKind kind) {
    Outcome<ordered_json> model = readGenerationBody(body, kind);
    if (!model)
        return model.refusal();
    // Everything below reads through this reference into `model`. The helpers take it as const,
    // where operator[] needs the key to exist, so they rely on readGenerationBody having put in
    // every field they name.
    ordered_json& p = *model;
    GenerationRequest r;
    r.kind = kind;
    r.prompt = p["prompt"].get<std::string>();
    r.negativePrompt = p["negative_prompt"].get<std::string>();
    r.seed = p["seed"].get<std::int64_t>();
    r.subseed = p["subseed"].get<std::int64_t>();
    r.subseedStrength = p["subseed_strength"].get<double>();
    r.seedResizeFromW = p["seed_resize_from_w"].get<int>();
    r.seedResizeFromH = p["seed_resize_from_h"].get<int>();
    // An empty or non-text "sampler_name" gives way to "sampler_index". If that is no text either,
    // the name stays empty and is left to resolveSampler.
    const std::string samplerName = textOr(p["sampler_name"], "");
    r.sampler = samplerName.empty() ? textOr(p["sampler_index"], "") : samplerName;
    r.scheduler = textOr(p["scheduler"], "");
    r.batchSize = p["batch_size"].get<int>();
    r.nIter = p["n_iter"].get<int>();
    r.steps = p["steps"].get<int>();
    r.cfgScale = p["cfg_scale"].get<double>();
    r.width = p["width"].get<int>();
    r.height = p["height"].get<int>();
    // Comparing with true instead of calling get<bool>() lets null count as false, where get would
    // throw.
    r.restoreFaces = p["restore_faces"] == true;
    r.tiling = p["tiling"] == true;
    r.denoisingStrength = std::clamp(p["denoising_strength"].get<double>(), 0.0, 1.0);
    r.overrides = readOverrides(p["override_settings"]);
    r.restoreSettingsAfterwards = p["override_settings_restore_afterwards"].get<bool>();
    r.sendImages = p["send_images"].get<bool>();
    r.saveImages = p["save_images"].get<bool>();

    const std::string script = textOr(p["script_name"], "");
    if (!script.empty()) {
        // The upscale script is the only one known, its title is matched regardless of case, and
        // it exists for img2img alone; a txt2img job naming it is refused as well.
        if (kind != JobKind::Img2Img || lowerCase(script) != lowerCase(upscaleScriptTitle))
            return ApiFailure(422, "Script '" + script + "' not found");
        Outcome<UpscaleSettings> upscale = readUpscaleArguments(p["script_args"]);
        if (!upscale)
            return upscale.refusal();
        r.upscale = std::move(*upscale);
    }
    Outcome<std::vector<ControlNetUnit>> units = readAlwaysOnScripts(p["alwayson_scripts"]);
    if (!units)
        return units.refusal();
    r.controlNetUnits = std::move(*units);
    if (kind == JobKind::Img2Img) {
        if (auto refused = readImg2Img(p, r))
            return std::move(*refused);
        // The reply leaves the input pictures out unless asked for them.
        if (!p["include_init_images"].get<bool>()) {
            // Must follow readImg2Img, which has already copied the pictures into `r`. Only the
            // JSON echoed in the reply loses them.
            p["init_images"] = nullptr;
            p["mask"] = nullptr;
        }
    } else if (auto refused = readHires(p, r)) {
        return std::move(*refused);
    }
    // Has to stay the last use of `p`, which is moved from here. The JSON becomes shared and
    // const, so copies of the request refer to one document.
    r.parameters = std::make_shared<const ordered_json>(std::move(p));
    return r;
}

} // namespace mureva::diffusion
