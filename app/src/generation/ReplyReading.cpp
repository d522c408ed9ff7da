#include "generation/ReplyReading.h"

#include <algorithm>

namespace Tavelo::ReplyReading {

namespace {

using Images = std::optional<std::vector<std::string>>;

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

std::optional<Json> parseOnce(QByteArray& text) {
    auto json = parseJson(std::string_view(text.constData(), std::size_t(text.size())));
    text = QByteArray();
    return json;
}

} // namespace

Outcome<AiData::StableDiffusionImageData> readImageData(QByteArray text) {
    auto json = parseOnce(text);
    if (!json)
        return Outcome<AiData::StableDiffusionImageData>::failure(NOT_JSON);
    Images images = json->is_object() ? takeImages(*json) : std::nullopt;
    auto data = AiData::StableDiffusionImageData::fromJsonText(dumpJson(*json));
    if (data && images)
        data->images = std::move(images);
    return data;
}

Outcome<AiData::RunpodResponseData> readRunpodResponse(QByteArray text) {
    auto json = parseOnce(text);
    if (!json)
        return Outcome<AiData::RunpodResponseData>::failure(NOT_JSON);
    Images images;
    if (json->is_object())
        if (const auto output = json->find("output"); output != json->end() && output->is_object())
            images = takeImages(*output);
    auto reply = AiData::RunpodResponseData::fromJsonText(dumpJson(*json));
    if (reply && images && reply->output)
        reply->output->images = std::move(images);
    return reply;
}

} // namespace Tavelo::ReplyReading
