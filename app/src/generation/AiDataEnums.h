#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QDateTime;

namespace Tavelo {

// The catalog's enumerations. The numbers are the values stored in JSON; the
// member names are what the remote catalog writes in its "_str" keys.
struct AiDataEnums {
    enum class Style { REALISTIC = 0, DIGIT_ART = 1, ANIME = 2 };
    enum class ModelCapbility { PORTRAIT = 0, LANDSCAPE = 1, PORN = 2, FANTASY = 3 };
    enum class ContentRating { SFW = 0, NSFW = 1, HARDCORE = 2 };
    enum class ContentType {
        CHARACTER = 0,
        CLOTHING = 1,
        POSE = 2,
        SCENE = 3,
        STYLE = 4,
        OTHERS = 5
    };
    enum class ModelType { CHECKPOINT = 0, LORA = 1, TEXTUAL_INVASTION = 2, HYPERNETWORK = 3 };
};

// Member names by value; every enumeration above numbers its members 0, 1, 2...
template <typename E>
struct EnumNames;
template <>
struct EnumNames<AiDataEnums::Style> {
    static constexpr std::array<std::string_view, 3> names{"REALISTIC", "DIGIT_ART", "ANIME"};
};
template <>
struct EnumNames<AiDataEnums::ModelCapbility> {
    static constexpr std::array<std::string_view, 4> names{"PORTRAIT", "LANDSCAPE", "PORN",
                                                           "FANTASY"};
};
template <>
struct EnumNames<AiDataEnums::ContentRating> {
    static constexpr std::array<std::string_view, 3> names{"SFW", "NSFW", "HARDCORE"};
};
template <>
struct EnumNames<AiDataEnums::ContentType> {
    static constexpr std::array<std::string_view, 6> names{"CHARACTER", "CLOTHING", "POSE",
                                                           "SCENE",     "STYLE",    "OTHERS"};
};
template <>
struct EnumNames<AiDataEnums::ModelType> {
    static constexpr std::array<std::string_view, 4> names{"CHECKPOINT", "LORA",
                                                           "TEXTUAL_INVASTION", "HYPERNETWORK"};
};

template <typename E>
std::string_view enumName(E value) {
    const auto index = static_cast<std::size_t>(value);
    const auto& names = EnumNames<E>::names;
    return index < names.size() ? names[index] : std::string_view{};
}

// A decimal number without sign, or none.
std::optional<int> decimalFromText(std::string_view text);

// One member by its exact name (case included) or by its number. Numbers that
// are no member are refused: the rest of the app switches over these values.
template <typename E>
std::optional<E> enumFromText(std::string_view text) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text)
            return static_cast<E>(i);
    }
    const auto number = decimalFromText(text);
    if (number && *number < static_cast<int>(names.size()))
        return static_cast<E>(*number);
    return std::nullopt;
}

// Splits at "|"; an empty text or an empty piece between separators is no list.
std::optional<std::vector<std::string_view>> splitPipeList(std::string_view text);

template <typename E>
std::optional<std::vector<E>> enumListFromText(std::string_view text) {
    const auto pieces = splitPipeList(text);
    if (!pieces)
        return std::nullopt;
    std::vector<E> values;
    values.reserve(pieces->size());
    for (const auto piece : *pieces) {
        const auto value = enumFromText<E>(piece);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

// "4823|5120" -> {4823, 5120}.
std::optional<std::vector<int>> idListFromText(std::string_view text);

// A release date: year-month-day, an ISO 8601 date-time (with or without
// seconds, fraction and offset, "T" or a blank between date and time), or an
// RFC 2822 date. Texts without an offset are read as UTC so that sorting does
// not depend on the device's time zone.
std::optional<QDateTime> dateFromText(std::string_view text);

} // namespace Tavelo
