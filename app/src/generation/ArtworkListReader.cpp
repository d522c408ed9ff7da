#include "generation/ArtworkListReader.h"

#include "generation/JsonFields.h"

#include <limits>
#include <simdjson.h>

namespace Tavelo::ArtworkListReader {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The text departs from the written form; thrown and caught in this file only.
struct OtherForm {};

void require(bool condition) {
    if (!condition)
        throw OtherForm();
}

// The members of one object, taken in the order the writer puts them.
class Members {
public:
    explicit Members(element value) {
        simdjson::dom::object object;
        require(!value.get_object().get(object));
        _next = object.begin();
        _end = object.end();
    }
    element next(std::string_view key) {
        require(_next != _end && _next.key_equals(key));
        return (_next++).value();
    }
    void finish() const { require(_next == _end); }

private:
    simdjson::dom::object::iterator _next;
    simdjson::dom::object::iterator _end;
};

// The conversions JsonFields::read makes for the values the writer writes: a
// null keeps the field's value, a value of another type is another form.
QString qtext(std::string_view text) {
    // Never a null QString: an empty text is written back as "", not null.
    return text.empty() ? QString(QLatin1String(""))
                        : QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void read(element value, QString& field) {
    if (value.is_null())
        return;
    std::string_view text;
    require(!value.get_string().get(text));
    field = qtext(text);
}

void read(element value, std::optional<QString>& field) {
    if (value.is_null()) {
        field.reset();
        return;
    }
    QString text;
    read(value, text);
    field = std::move(text);
}

void read(element value, int& field) {
    if (value.is_null())
        return;
    std::int64_t number = 0;
    require(value.type() == element_type::INT64 && !value.get_int64().get(number) &&
            number >= std::numeric_limits<int>::lowest() &&
            number <= std::numeric_limits<int>::max());
    field = int(number);
}

void read(element value, float& field) {
    if (value.is_null())
        return;
    double number = 0;
    require(value.is_number() && !value.get_double().get(number));
    field = JsonFields::narrowToFloat(number);
}

void read(element value, bool& field) {
    if (value.is_null())
        return;
    require(!value.get_bool().get(field));
}

void read(element value, std::vector<int>& field) {
    if (value.is_null())
        return;
    simdjson::dom::array array;
    require(!value.get_array().get(array));
    std::vector<int> numbers;
    numbers.reserve(array.size());
    for (const element entry : array) {
        require(!entry.is_null());
        read(entry, numbers.emplace_back());
    }
    field = std::move(numbers);
}

// A null list reads as no networks; an entry lacking a member is another form.
void read(element value, std::vector<PromptConfig::SelectedAiNetwork>& field) {
    field.clear();
    if (value.is_null())
        return;
    simdjson::dom::array array;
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

PromptConfig readPromptConfig(element value) {
    Members members(value);
    int typeNumber = int(RequestType::TXT2IMG);
    read(members.next("requestType"), typeNumber);
    const auto type = requestTypeFromNumber(typeNumber);
    require(type.has_value());
    PromptConfig config(*type);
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
    read(members.next("selectedAiNetworks"), config.selectedAiNetworks);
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

void readDate(element value, QDateTime& field) {
    QString text;
    read(value, text);
    if (text.isNull())
        return;
    auto date = artworkDateFromText(text);
    require(date.has_value());
    field = std::move(*date);
}

Artwork readArtwork(element value) {
    Members members(value);
    Artwork artwork({}, {}, {}, {}, 0, 0, {}, {}, {}, 0, PromptConfig(RequestType::TXT2IMG), false);
    read(members.next("id"), artwork.id);
    read(members.next("uid"), artwork.uid);
    read(members.next("username"), artwork.username);
    readDate(members.next("create_date"), artwork.create_date);
    read(members.next("width"), artwork.width);
    read(members.next("height"), artwork.height);
    read(members.next("bucketPath"), artwork.bucketPath);
    read(members.next("imageUrl"), artwork.imageUrl);
    read(members.next("thumbnailUrl"), artwork.thumbnailUrl);
    read(members.next("seed"), artwork.seed);
    if (const element config = members.next("promptConfig"); !config.is_null())
        artwork.promptConfig = readPromptConfig(config);
    read(members.next("publish"), artwork.publish);
    members.finish();
    return artwork;
}

} // namespace

std::optional<std::vector<Artwork>> readWrittenForm(std::string_view text) {
    simdjson::dom::parser parser;
    element root;
    simdjson::dom::array list;
    if (parser.parse(text.data(), text.size()).get(root) || root.get_array().get(list))
        return std::nullopt;
    try {
        std::vector<Artwork> artworks;
        artworks.reserve(list.size());
        for (const element entry : list)
            artworks.push_back(readArtwork(entry));
        return artworks;
    } catch (const OtherForm&) {
        return std::nullopt;
    }
}

} // namespace Tavelo::ArtworkListReader
