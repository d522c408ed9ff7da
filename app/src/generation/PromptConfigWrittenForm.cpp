/*
 * Reads a configuration from JSON text in the form PromptConfig::toJson writes, using simdjson.
 * The members are asked for one after another in the written order and not looked up by key. Text
 * that does not fit ends as an empty optional from readText, which tells
 * PromptConfig::fromJsonText to try its general reader. Declining is therefore no error, and this
 * reader gives no message of its own.
 */
#include "generation/PromptConfigWrittenForm.h"

namespace Tavelo::PromptConfigWrittenForm {

namespace {

using SimdJsonFields::element;
using SimdJsonFields::Members;
using SimdJsonFields::read;
using SimdJsonFields::require;

// A null list reads as no networks; an entry lacking a member is another form.
void readNetworks(element value, std::vector<PromptConfig::SelectedAiNetwork>& field) {
    // Cleared before the null test, so that null leaves an empty list and not the previous
    // entries.
    field.clear();
    if (value.is_null())
        return;
    simdjson::dom::array array;
    // get() returns an error code that is 0 on success, so the negation is true exactly when the
    // value is an array.
    require(!value.get_array().get(array));
    for (const element entry : array) {
        Members members(entry);
        PromptConfig::SelectedAiNetwork network(0, 0.0f);
        read(members.next("id"), network.id);
        read(members.next("weight"), network.weight);
        members.finish();
        field.push_back(network);
    }
}

} // namespace

PromptConfig read(element value, RequestType typeWhenNull) {
    Members members(value);
    // Set beforehand, so the caller's type stands if the read leaves the number alone.
    int typeNumber = int(typeWhenNull);
    read(members.next("requestType"), typeNumber);
    const auto type = requestTypeFromNumber(typeNumber);
    // An unknown number is left to the general reader, which can explain it: 9 is declined here
    // and then fails in fromJson with a message naming the number.
    require(type.has_value());
    PromptConfig config(*type);
    // From here the sequence must match toJson member for member.
    read(members.next("positive_prompt"), config.positive_prompt);
    read(members.next("negative_prompt"), config.negative_prompt);
    read(members.next("seed"), config.seed);
    read(members.next("batch_size"), config.batch_size);
    read(members.next("steps"), config.steps);
    read(members.next("cfg"), config.cfg);
    read(members.next("clip_skip"), config.clip_skip);
    read(members.next("width"), config.width);
    read(members.next("height"), config.height);
    read(members.next("restore_faces"), config.restore_faces);
    read(members.next("sampler_index"), config.sampler_index);
    read(members.next("base_model_id"), config.base_model_id);
    readNetworks(members.next("selectedAiNetworks"), config.selectedAiNetworks);
    read(members.next("selectedTags"), config.selectedTags);
    read(members.next("imageInputPath"), config.imageInputPath);
    read(members.next("imageMaskPath"), config.imageMaskPath);
    read(members.next("scaleBy"), config.scaleBy);
    read(members.next("denoise_strength"), config.denoise_strength);
    read(members.next("inpaint_full_res"), config.inpaint_full_res);
    read(members.next("controlnet_pose_module"), config.controlnet_pose_module);
    read(members.next("controlnet_useDepth"), config.controlnet_useDepth);
    read(members.next("controlnet_weight"), config.controlnet_weight);
    read(members.next("controlnet_startStep"), config.controlnet_startStep);
    read(members.next("controlnet_endStep"), config.controlnet_endStep);
    members.finish();
    return config;
}

std::optional<PromptConfig> readText(std::string_view text, RequestType typeWhenNull) {
    // A configuration is read on every screen change; its parser's buffers are
    // kept for the next one (a configuration is far smaller than a reply).
    thread_local simdjson::dom::parser parser;
    // The root refers to buffers inside the parser and is valid only until its next parse, so it
    // is read out at once and not kept. Being thread_local gives each thread its own parser, as
    // one cannot serve two parses at the same time.
    const auto root = SimdJsonFields::parse(parser, text);
    if (!root)
        return std::nullopt;
    try {
        return read(*root, typeWhenNull);
    } catch (const SimdJsonFields::OtherForm&) {
        // The partly filled configuration is lost with the exception, so a caller gets a complete
        // one or none.
        return std::nullopt;
    }
}

} // namespace Tavelo::PromptConfigWrittenForm
