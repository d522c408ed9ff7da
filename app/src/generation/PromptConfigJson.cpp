/*
 * Converts a configuration to JSON and back. Writing goes through toJson, whose result Serialize
 * dumps as text. Reading text first tries the strict reader of PromptConfigWrittenForm, and only
 * when that declines is the text parsed generally and handed to fromJson. The field readers report
 * a bad value by throwing FieldError, which fromJson turns into a failed Outcome. A new field has
 * to be added to toJson, to readFields and to the strict reader alike.
 */
#include "generation/PromptConfig.h"
#include "generation/PromptConfigWrittenForm.h"

namespace Tavelo {
namespace {

using JsonFields::FieldError;
using JsonFields::fromFloat;
using JsonFields::fromText;
using JsonFields::read;

// Builds a separate list, so an error in a later entry leaves the configuration's own list
// untouched.
std::vector<PromptConfig::SelectedAiNetwork> readNetworks(const Json& object) {
    std::vector<PromptConfig::SelectedAiNetwork> networks;
    const auto it = object.find("selectedAiNetworks");
    // Null is accepted as an empty list, while another value that is not an array is an error.
    if (it == object.end() || it->is_null())
        return networks;
    if (!it->is_array())
        throw FieldError("\"selectedAiNetworks\" is not an array");
    for (const auto& stored : *it) {
        JsonFields::requireObject(stored, "an entry of \"selectedAiNetworks\"");
        // An entry without "weight" reads as weight 0.
        PromptConfig::SelectedAiNetwork entry(0, 0.0f);
        read(stored, "id", entry.id);
        read(stored, "weight", entry.weight);
        networks.push_back(entry);
    }
    return networks;
}

// `config` arrives with its type's defaults, which is how a missing key keeps its default. Keys
// are looked up by name, so their order in the text does not matter. A throw part way leaves
// `config` half filled, and the caller must discard it.
void readFields(const Json& object, PromptConfig& config) {
    read(object, "positive_prompt", config.positive_prompt);
    read(object, "negative_prompt", config.negative_prompt);
    read(object, "seed", config.seed);
    read(object, "batch_size", config.batch_size);
    read(object, "steps", config.steps);
    read(object, "cfg", config.cfg);
    read(object, "clip_skip", config.clip_skip);
    read(object, "width", config.width);
    read(object, "height", config.height);
    read(object, "restore_faces", config.restore_faces);
    read(object, "sampler_index", config.sampler_index);
    read(object, "base_model_id", config.base_model_id);
    // An absent key leaves the list as it is, whereas null replaces it with an empty one.
    if (object.contains("selectedAiNetworks"))
        config.selectedAiNetworks = readNetworks(object);
    read(object, "selectedTags", config.selectedTags);
    read(object, "imageInputPath", config.imageInputPath);
    read(object, "imageMaskPath", config.imageMaskPath);
    read(object, "scaleBy", config.scaleBy);
    read(object, "denoise_strength", config.denoise_strength);
    read(object, "inpaint_full_res", config.inpaint_full_res);
    read(object, "controlnet_pose_module", config.controlnet_pose_module);
    read(object, "controlnet_useDepth", config.controlnet_useDepth);
    read(object, "controlnet_weight", config.controlnet_weight);
    read(object, "controlnet_startStep", config.controlnet_startStep);
    read(object, "controlnet_endStep", config.controlnet_endStep);
}

} // namespace

Json PromptConfig::toJson() const {
    auto networks = Json::array();
    for (const auto& entry : selectedAiNetworks)
        networks.push_back(Json{{"id", entry.id}, {"weight", fromFloat(entry.weight)}});
    // The 25 is the number of members added below, so change it along with them.
    // PromptConfigWrittenForm asks for the members in this same sequence, so both orders must move
    // together. The type is written as its number, so renumbering RequestType would change the
    // meaning of stored text.
    return JsonFields::ObjectWriter(25)
        .add("requestType", static_cast<int>(requestType))
        .add("positive_prompt", positive_prompt.toStdString())
        .add("negative_prompt", negative_prompt.toStdString())
        .add("seed", seed)
        .add("batch_size", batch_size)
        .add("steps", steps)
        .add("cfg", fromFloat(cfg))
        .add("clip_skip", clip_skip)
        .add("width", width)
        .add("height", height)
        .add("restore_faces", restore_faces)
        .add("sampler_index", fromText(sampler_index))
        .add("base_model_id", base_model_id)
        .add("selectedAiNetworks", std::move(networks))
        .add("selectedTags", selectedTags)
        .add("imageInputPath", fromText(imageInputPath))
        .add("imageMaskPath", fromText(imageMaskPath))
        .add("scaleBy", scaleBy)
        .add("denoise_strength", fromFloat(denoise_strength))
        .add("inpaint_full_res", inpaint_full_res)
        .add("controlnet_pose_module", controlnet_pose_module.toStdString())
        .add("controlnet_useDepth", controlnet_useDepth)
        .add("controlnet_weight", fromFloat(controlnet_weight))
        .add("controlnet_startStep", fromFloat(controlnet_startStep))
        .add("controlnet_endStep", fromFloat(controlnet_endStep))
        .take();
}

QString PromptConfig::Serialize() const {
    return QString::fromStdString(dumpJson(toJson()));
}

Outcome<PromptConfig> PromptConfig::fromJson(const Json& object, RequestType typeWhenAbsent) {
    try {
        JsonFields::requireObject(object, "a prompt configuration");
        // The type has to be known before anything else is read, because the constructor picks the
        // defaults from it. For {"steps": 30} with `typeWhenAbsent` UPSCALE, the result has 30
        // steps and keeps UPSCALE's denoise strength 0.25.
        int typeNumber = static_cast<int>(typeWhenAbsent);
        read(object, "requestType", typeNumber);
        const auto type = requestTypeFromNumber(typeNumber);
        // A number such as 9 is refused with a message that quotes it, and no type is substituted.
        if (!type)
            throw FieldError("\"requestType\" " + std::to_string(typeNumber) +
                             " is no request type");
        PromptConfig config(*type);
        readFields(object, config);
        return config;
    } catch (const FieldError& error) {
        return Outcome<PromptConfig>::failure(QString::fromUtf8(error.what()));
    }
}

Outcome<PromptConfig> PromptConfig::fromJsonText(std::string_view text,
                                                 RequestType typeWhenAbsent) {
    // The written form always names its type, so `typeWhenAbsent` only matters
    // to the general reader.
    if (auto config = PromptConfigWrittenForm::readText(text, typeWhenAbsent))
        return std::move(*config);
    // Reached by text the strict reader declined, which may still be a valid configuration, for
    // example one that lacks some keys. Parsing starts again from the whole text.
    const auto json = parseJson(text);
    if (!json)
        return Outcome<PromptConfig>::failure(QStringLiteral("the text is not JSON"));
    return fromJson(*json, typeWhenAbsent);
}

} // namespace Tavelo
