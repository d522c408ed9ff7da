#include "generation/ReplyReading.h"

#include "generation/SimdJsonFields.h"

#include <algorithm>

namespace Tavelo::ReplyReading {

namespace {

using Images = std::optional<std::vector<std::string>>;
using simdjson::dom::element_type;
using SimdJsonFields::element;

const QString NOT_JSON = QStringLiteral("The reply is not JSON");

// Moves the strings of object["images"] out when it is a list of texts;
// anything else stays for the record's reader to judge.
Images takeImages(Json& object) {
    const auto it = object.find("images");
    if (it == object.end() || !it->is_array())
        return std::nullopt;
    if (!std::all_of(it->begin(), it->end(), [](const Json& image) { return image.is_string(); }))
        return std::nullopt;
    std::vector<std::string> images;
    images.reserve(it->size());
    for (auto& image : *it)
        images.push_back(std::move(image.get_ref<std::string&>()));
    object.erase(it);
    return images;
}

// A parsed reply: the picture texts taken out, and the rest as the general
// parser would have read it.
struct Parts {
    Json rest;
    Images images;
};

// The same while the simdjson tree is alive: the pictures still in its buffer.
struct TreeParts {
    Json rest;
    std::optional<std::vector<std::string_view>> images;
};

// The value the general parser makes of the same text: it reads a number
// without sign or fraction as unsigned, and the last of two equal keys wins.
Json toJson(element value) {
    switch (value.type()) {
    case element_type::ARRAY: {
        auto array = Json::array();
        const simdjson::dom::array entries = value.get_array().value_unsafe();
        for (const element entry : entries)
            array.push_back(toJson(entry));
        return array;
    }
    case element_type::OBJECT: {
        auto object = Json::object();
        const simdjson::dom::object members = value.get_object().value_unsafe();
        for (const auto [key, member] : members)
            object[std::string(key)] = toJson(member);
        return object;
    }
    case element_type::INT64: {
        const std::int64_t number = value.get_int64().value_unsafe();
        return number < 0 ? Json(number) : Json(std::uint64_t(number));
    }
    case element_type::UINT64:
        return Json(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return Json(value.get_double().value_unsafe());
    case element_type::STRING:
        return Json(std::string(value.get_string().value_unsafe()));
    case element_type::BOOL:
        return Json(value.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        break;
    }
    return Json();
}

// `value` as Json, with the texts of its "images" list taken out when `value`
// is an object holding one list of texts under that key.
TreeParts split(element value) {
    if (!value.is_object())
        return {toJson(value), std::nullopt};
    TreeParts parts{Json::object(), std::nullopt};
    const simdjson::dom::object members = value.get_object().value_unsafe();
    for (const auto [key, member] : members) {
        if (key != "images") {
            parts.rest[std::string(key)] = toJson(member);
            continue;
        }
        // A second list, or one holding other values, is the general road's.
        SimdJsonFields::require(!parts.images && member.is_array());
        const simdjson::dom::array list = member.get_array().value_unsafe();
        std::vector<std::string_view> images;
        images.reserve(list.size());
        for (const element image : list) {
            std::string_view text;
            SimdJsonFields::require(!image.get_string().get(text));
            images.push_back(text);
        }
        parts.images = std::move(images);
    }
    return parts;
}

// The reply read by simdjson, which is many times faster on megabytes of
// pictures; none when the text is not JSON or the split cannot match the
// general road, whose judgement then stands. `text` is released once the
// split has succeeded, before the pictures are copied out of the tree.
template <typename Split>
std::optional<Parts> readFast(QByteArray& text, Split splitRoot) {
    // Room for the parser's padding lets it read the reply in place; a reply
    // of its own is grown where it lies.
    text.reserve(text.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    simdjson::dom::parser parser;
    const auto root =
        SimdJsonFields::parse(parser, std::string_view(text.constData(), std::size_t(text.size())),
                              std::size_t(text.capacity()));
    if (!root)
        return std::nullopt;
    TreeParts tree;
    try {
        tree = splitRoot(*root);
    } catch (const SimdJsonFields::OtherForm&) {
        return std::nullopt;
    }
    text = QByteArray();
    Parts parts{std::move(tree.rest), std::nullopt};
    if (tree.images)
        parts.images.emplace(tree.images->begin(), tree.images->end());
    return parts;
}

std::optional<Json> parseOnce(QByteArray& text) {
    auto json = parseJson(std::string_view(text.constData(), std::size_t(text.size())));
    text = QByteArray();
    return json;
}

// The general road: the reply parsed by the app's JSON library.
std::optional<Parts> readGeneral(QByteArray& text, Images (*take)(Json&)) {
    auto json = parseOnce(text);
    if (!json)
        return std::nullopt;
    Images images = take(*json);
    return Parts{std::move(*json), std::move(images)};
}

} // namespace

Outcome<AiData::StableDiffusionImageData> readImageData(QByteArray text) {
    auto parts = readFast(text, split);
    if (!parts)
        parts = readGeneral(text, [](Json& json) -> Images {
            return json.is_object() ? takeImages(json) : std::nullopt;
        });
    if (!parts)
        return Outcome<AiData::StableDiffusionImageData>::failure(NOT_JSON);
    auto data = AiData::StableDiffusionImageData::fromJsonText(dumpJson(parts->rest));
    if (data && parts->images)
        data->images = std::move(parts->images);
    return data;
}

Outcome<AiData::RunpodResponseData> readRunpodResponse(QByteArray text) {
    auto parts = readFast(text, [](element root) {
        if (!root.is_object())
            return split(root);
        // The pictures are in the object under "output"; a second "output" is
        // the general road's.
        TreeParts reply{Json::object(), std::nullopt};
        bool outputSeen = false;
        const simdjson::dom::object members = root.get_object().value_unsafe();
        for (const auto [key, member] : members) {
            if (key != "output" || !member.is_object()) {
                SimdJsonFields::require(!(key == "output" && outputSeen));
                outputSeen = outputSeen || key == "output";
                reply.rest[std::string(key)] = toJson(member);
                continue;
            }
            SimdJsonFields::require(!outputSeen);
            outputSeen = true;
            auto output = split(member);
            reply.rest["output"] = std::move(output.rest);
            reply.images = std::move(output.images);
        }
        return reply;
    });
    if (!parts)
        parts = readGeneral(text, [](Json& json) -> Images {
            if (!json.is_object())
                return std::nullopt;
            const auto output = json.find("output");
            return output != json.end() && output->is_object() ? takeImages(*output) : std::nullopt;
        });
    if (!parts)
        return Outcome<AiData::RunpodResponseData>::failure(NOT_JSON);
    auto reply = AiData::RunpodResponseData::fromJsonText(dumpJson(parts->rest));
    if (reply && parts->images && reply->output)
        reply->output->images = std::move(parts->images);
    return reply;
}

} // namespace Tavelo::ReplyReading
