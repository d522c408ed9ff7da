/*
 * Maps catalog JSON objects to records and writes checkpoints back as JSON. One set of reader
 * templates serves two routes: the fromJson functions run them on a parsed Json value and let
 * FieldError out, while readListFast() runs them on simdjson objects and answers a bad entry with
 * no list. Required texts go through convertText(), other members through read(). Since both
 * routes share the readers, a field added to a reader must be readable on both.
 */
#include "generation/AiDataRecordsJson.h"

#include "generation/SimdJsonFields.h"

namespace Tavelo::CatalogJson {
namespace {

using JsonFields::FieldError;
using JsonFields::read;
using JsonFields::readText;
using SimdJsonFields::read;
using SimdJsonFields::readText;

// The readers below take either a Json object or a SimdJsonFields::KeyedObject:
// the same rules, whichever parser read the text.

// A "_str" key is required: an entry without it cannot be converted.
template <typename Object, typename Converter>
auto convertText(const Object& object, const char* key, Converter convert) {
    // text lives until this function returns, so a converter may look at it through views but must
    // return data of its own.
    const auto text = readText(object, key);
    if (!text)
        throw FieldError(std::string("\"") + key + "\" is missing");
    auto value = convert(*text);
    // The message quotes the bad text, which parseList() then puts in the log with the entry's
    // number.
    if (!value)
        throw FieldError(std::string("\"") + key + "\" cannot be converted: \"" + *text + "\"");
    return std::move(*value);
}

template <typename E, typename Object>
E enumField(const Object& object, const char* key) {
    // Name and number both work: "ANIME" and "2" give Style::ANIME.
    return convertText(object, key, [](const std::string& text) { return enumFromText<E>(text); });
}

template <typename E, typename Object>
std::vector<E> enumListField(const Object& object, const char* key) {
    // "REALISTIC|2" gives {REALISTIC, ANIME}; an empty text or one unknown piece fails the whole
    // entry.
    return convertText(object, key,
                       [](const std::string& text) { return enumListFromText<E>(text); });
}

// The members both model records share, from the keys of the same names.
template <typename Object>
void readModel(const Object& object, AiDataRecords::AiModel& model) {
    read(object, "id", model.id);
    read(object, "display_name", model.display_name);
    read(object, "filename", model.filename);
    read(object, "imageUrl", model.imageUrl);
    model.styles = enumListField<AiDataEnums::Style>(object, "styles_str");
    model.content_rating = enumField<AiDataEnums::ContentRating>(object, "content_rating_str");
    read(object, "likes", model.likes);
    // An entry without a readable date is refused, so a converted model has a valid release_date.
    model.release_date = convertText(object, "release_date_str", dateFromText);
}

// The file name up to its first ".", the whole name when it has none.
QString nameBeforeFirstDot(const QString& filename) {
    // "v1.5.safetensors" gives "v1"; a name that starts with a dot gives an empty text.
    const auto dot = filename.indexOf(u'.');
    return dot < 0 ? filename : filename.left(dot);
}

template <typename Object>
AiDataRecords::AiModelCheckpoint readCheckpoint(const Object& object) {
    AiDataRecords::AiModelCheckpoint checkpoint;
    readModel(object, checkpoint);
    // An absent filename stays null, and model_name below is cut from it, so a checkpoint needs
    // one. readNetwork() has no such check.
    if (checkpoint.filename.isNull())
        throw FieldError("\"filename\" is missing");
    checkpoint.model_name = nameBeforeFirstDot(checkpoint.filename);
    // Set here, not read: a "model_type_str" in the entry is ignored.
    checkpoint.model_type = AiDataEnums::ModelType::CHECKPOINT;
    checkpoint.model_capabilities =
        enumListField<AiDataEnums::ModelCapbility>(object, "model_capabilities_str");
    read(object, "vae_name", checkpoint.vae_name);
    read(object, "positive_prompt", checkpoint.positive_prompt);
    read(object, "negative_prompt", checkpoint.negative_prompt);
    read(object, "default_clip_skip", checkpoint.default_clip_skip);
    // The input key is "default_sampler", while toJson() writes the same member as
    // "default_sampler_index".
    read(object, "default_sampler", checkpoint.default_sampler_index);
    read(object, "default_steps", checkpoint.default_steps);
    read(object, "default_cfg", checkpoint.default_cfg);
    read(object, "default_eta", checkpoint.default_eta);
    read(object, "default_ensd", checkpoint.default_ensd);
    read(object, "runpod_endpoint", checkpoint.runpod_endpoint);
    return checkpoint;
}

template <typename Object>
AiDataRecords::AiModelAdditionalNetwork readNetwork(const Object& object) {
    AiDataRecords::AiModelAdditionalNetwork network;
    readModel(object, network);
    // Here the kind comes from the entry, as one record type serves LORA, HYPERNETWORK and the
    // like.
    network.model_type = enumField<AiDataEnums::ModelType>(object, "model_type_str");
    network.content_type = enumField<AiDataEnums::ContentType>(object, "content_type_str");
    read(object, "trigger_word", network.trigger_word);
    read(object, "default_weight", network.default_weight);
    read(object, "max_weight", network.max_weight);
    read(object, "min_weight", network.min_weight);
    // "4823|5120" gives two ids. At least one is required, since idListFromText() refuses an empty
    // text.
    network.compatible_checkpoint_ids =
        convertText(object, "compatible_checkpoint_ids_str", idListFromText);
    return network;
}

template <typename Object>
AiDataRecords::Tag readTag(const Object& object) {
    // Nothing here goes through convertText(), so this reader itself requires no key of a tag.
    AiDataRecords::Tag tag;
    read(object, "tag_id", tag.tag_id);
    read(object, "type_id", tag.type_id);
    read(object, "name", tag.name);
    read(object, "tag_type_name", tag.tag_type_name);
    read(object, "name_zh", tag.name_zh);
    read(object, "tag_type_name_zh", tag.tag_type_name_zh);
    read(object, "alias", tag.alias);
    return tag;
}

template <typename Object>
AiDataRecords::SupriseMe readSupriseMe(const Object& object) {
    AiDataRecords::SupriseMe entry;
    read(object, "prompt", entry.prompt);
    return entry;
}

Json enumListJson(const auto& values) {
    auto array = Json::array();
    // Numbers, not names: {REALISTIC, ANIME} is written as [0, 2].
    for (const auto value : values)
        array.push_back(static_cast<int>(value));
    return array;
}

// The whole list read by simdjson, or none when the text is not a JSON array
// or an entry is not read alike by both roads (a duplicate key, a value that
// is not of its field's type) or cannot be converted at all: the general
// reader then judges the text and logs why, as it always has.
template <typename Record>
std::optional<std::vector<Record>>
readList(std::string_view text, Record (*readEntry)(const SimdJsonFields::KeyedObject&)) {
    return SimdJsonFields::readArray<Record>(text, [readEntry](SimdJsonFields::element entry) {
        try {
            return readEntry(SimdJsonFields::KeyedObject(entry));
        } catch (const FieldError&) {
            // parseList() calls readListFast() outside its try block, so a FieldError must not
            // leave this lambda. OtherForm sends the text to the general reader, which meets the
            // same fault and reports it.
            throw SimdJsonFields::OtherForm();
        }
    });
}

} // namespace

AiDataRecords::AiModelCheckpoint checkpointFromJson(const Json& object) {
    // Entries of an array can be anything, so the object check comes before a field is read; the
    // second argument names the kind of record expected.
    return readCheckpoint(JsonFields::requireObject(object, "a checkpoint"));
}

AiDataRecords::AiModelAdditionalNetwork networkFromJson(const Json& object) {
    return readNetwork(JsonFields::requireObject(object, "an add-on network"));
}

AiDataRecords::Tag tagFromJson(const Json& object) {
    return readTag(JsonFields::requireObject(object, "a tag"));
}

AiDataRecords::SupriseMe supriseMeFromJson(const Json& object) {
    return readSupriseMe(JsonFields::requireObject(object, "a surprise-me entry"));
}

// parseList() picks the specialisation by its Record argument, so a new record type needs one of
// its own beside these.
template <>
std::optional<std::vector<AiDataRecords::AiModelCheckpoint>>
readListFast<AiDataRecords::AiModelCheckpoint>(std::string_view text) {
    return readList<AiDataRecords::AiModelCheckpoint>(text,
                                                      readCheckpoint<SimdJsonFields::KeyedObject>);
}

template <>
std::optional<std::vector<AiDataRecords::AiModelAdditionalNetwork>>
readListFast<AiDataRecords::AiModelAdditionalNetwork>(std::string_view text) {
    return readList<AiDataRecords::AiModelAdditionalNetwork>(
        text, readNetwork<SimdJsonFields::KeyedObject>);
}

template <>
std::optional<std::vector<AiDataRecords::Tag>>
readListFast<AiDataRecords::Tag>(std::string_view text) {
    return readList<AiDataRecords::Tag>(text, readTag<SimdJsonFields::KeyedObject>);
}

template <>
std::optional<std::vector<AiDataRecords::SupriseMe>>
readListFast<AiDataRecords::SupriseMe>(std::string_view text) {
    return readList<AiDataRecords::SupriseMe>(text, readSupriseMe<SimdJsonFields::KeyedObject>);
}

// Serves the log line in loadCheckpoints(). Some keys differ from those the readers expect, such
// as "styles" for "styles_str", so checkpointFromJson() cannot read this output back.
Json toJson(const AiDataRecords::AiModelCheckpoint& checkpoint) {
    using JsonFields::fromFloat;
    using JsonFields::fromText;
    // A default-constructed date is invalid and gives an empty text, not null.
    const auto date = checkpoint.release_date.toString(Qt::ISODateWithMs);
    // 21 is the number of add() calls below; change both together.
    return JsonFields::ObjectWriter(21)
        .add("id", checkpoint.id)
        .add("model_name", fromText(checkpoint.model_name))
        .add("model_type", static_cast<int>(checkpoint.model_type))
        .add("display_name", fromText(checkpoint.display_name))
        .add("filename", fromText(checkpoint.filename))
        .add("imageUrl", fromText(checkpoint.imageUrl))
        .add("styles", enumListJson(checkpoint.styles))
        .add("content_rating", static_cast<int>(checkpoint.content_rating))
        .add("likes", checkpoint.likes)
        .add("release_date", date.toStdString())
        .add("model_capabilities", enumListJson(checkpoint.model_capabilities))
        .add("vae_name", fromText(checkpoint.vae_name))
        .add("positive_prompt", fromText(checkpoint.positive_prompt))
        .add("negative_prompt", fromText(checkpoint.negative_prompt))
        .add("default_clip_skip", checkpoint.default_clip_skip)
        .add("default_sampler_index", fromText(checkpoint.default_sampler_index))
        .add("default_steps", checkpoint.default_steps)
        .add("default_cfg", fromFloat(checkpoint.default_cfg))
        .add("default_eta", fromFloat(checkpoint.default_eta))
        .add("default_ensd", checkpoint.default_ensd)
        .add("runpod_endpoint", fromText(checkpoint.runpod_endpoint))
        .take();
}

} // namespace Tavelo::CatalogJson
