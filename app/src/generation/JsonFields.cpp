/*
 * Moves single members between JSON objects and typed fields. The read overloads look a key up,
 * check the value's type and only then assign, so a FieldError leaves the field at hand as it was;
 * fields read earlier keep their new values. Plain fields treat null like a missing key, whereas
 * optional ones are emptied by null. In the other direction the fromFloat and fromText helpers
 * make values that ObjectWriter appends in call order.
 */
#include "generation/JsonFields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Tavelo::JsonFields {
namespace {

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw FieldError(std::string("\"") + key + "\" is not " + expected);
}

// The value under `key`, or null when absent.
const Json* present(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Accepts any JSON number that is a whole value within int's range, however it was written: 3 and
// 3.0 both give 3, while 3.5 and 3000000000 are refused.
int toInt(const Json& value, const char* key) {
    constexpr auto lowest = std::numeric_limits<int>::lowest();
    constexpr auto highest = std::numeric_limits<int>::max();
    // An unsigned number also counts as an integer in this library, so it is excluded here and
    // compared as unsigned below; read as signed, a value above the 64-bit signed range would turn
    // negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto number = value.get<std::int64_t>();
        if (number >= lowest && number <= highest)
            return static_cast<int>(number);
    } else if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(highest))
            return static_cast<int>(number);
    } else if (value.is_number_float()) {
        const auto number = value.get<double>();
        // The range test comes before the cast because casting an out-of-range double to int is
        // undefined. NaN fails the first comparison and infinity the range.
        if (std::trunc(number) == number && number >= lowest && number <= highest)
            return static_cast<int>(number);
    }
    // Reached by every number that failed its test and by every value that is no number; wrongType
    // never returns, so no int is needed here.
    wrongType(key, "a 32-bit integer");
}

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

const Json& requireObject(const Json& value, const char* what) {
    if (!value.is_object())
        throw FieldError(std::string(what) + " is not a JSON object");
    return value;
}

void read(const Json& object, const char* key, int& field) {
    if (const auto* value = present(object, key))
        field = toInt(*value, key);
}

void read(const Json& object, const char* key, double& field) {
    if (const auto* value = present(object, key)) {
        if (!value->is_number())
            wrongType(key, "a number");
        field = value->get<double>();
    }
}

void read(const Json& object, const char* key, float& field) {
    // Starts from the current field, so a missing or null key writes the same value back.
    double number = field;
    read(object, key, number);
    field = narrowToFloat(number);
}

void read(const Json& object, const char* key, bool& field) {
    if (const auto* value = present(object, key)) {
        if (!value->is_boolean())
            wrongType(key, "a boolean");
        field = value->get<bool>();
    }
}

std::optional<std::string> readText(const Json& object, const char* key) {
    const auto* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a text");
    return value->get<std::string>();
}

void read(const Json& object, const char* key, std::string& field) {
    if (auto text = readText(object, key))
        field = std::move(*text);
}

void read(const Json& object, const char* key, std::optional<std::string>& field) {
    // Tests for the key itself because null has a meaning here: a missing key keeps the field, a
    // null one empties it.
    if (object.contains(key))
        field = readText(object, key);
}

void read(const Json& object, const char* key, QString& field) {
    if (const auto text = readText(object, key))
        field = toQString(*text);
}

void read(const Json& object, const char* key, std::optional<QString>& field) {
    if (!object.contains(key))
        return;
    const auto text = readText(object, key);
    field = text ? std::optional<QString>(toQString(*text)) : std::nullopt;
}

void read(const Json& object, const char* key, std::vector<int>& field) {
    const auto* value = present(object, key);
    if (!value)
        return;
    if (!value->is_array())
        wrongType(key, "an array of integers");
    // Collected aside so that a bad element in the middle leaves the field whole.
    std::vector<int> numbers;
    numbers.reserve(value->size());
    for (const auto& element : *value)
        numbers.push_back(toInt(element, key));
    field = std::move(numbers);
}

void read(const Json& object, const char* key, std::optional<std::vector<std::string>>& field) {
    const auto* value = present(object, key);
    if (!value) {
        // present() gives null for both cases; only a key that is there with a null value clears
        // the field.
        if (object.contains(key))
            field.reset();
        return;
    }
    if (!value->is_array())
        wrongType(key, "an array of texts");
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_string())
            wrongType(key, "an array of texts");
        texts.push_back(element.get<std::string>());
    }
    field = std::move(texts);
}

void read(const Json& object, const char* key, Json& field) {
    // Looks the key up directly, since present() would hide a null that this overload has to copy.
    const auto it = object.find(key);
    if (it != object.end())
        field = *it;
}

Json fromFloat(float value) {
    // NaN and infinity have no digits to shorten and go through unchanged.
    if (!std::isfinite(value))
        return Json(static_cast<double>(value));
    char digits[32];
    // Writes the shortest digits that identify the float, then parses them as a double: 0.35f
    // becomes "0.35" and then the double nearest 0.35. A plain cast would carry the float's
    // rounding error along.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    double widened = 0;
    std::from_chars(digits, end, widened);
    return Json(widened);
}

Json fromText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}

Json fromText(const QString& text) {
    // An empty QString that is not null is written as "".
    return text.isNull() ? Json() : Json(text.toStdString());
}

Json fromText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json();
}

ObjectWriter::ObjectWriter(std::size_t memberCount)
    : m_object(Json::object()) {
    m_object.get_ref<Json::object_t&>().reserve(memberCount);
}

ObjectWriter::ObjectWriter(Json object)
    : m_object(std::move(object)) {}

ObjectWriter& ObjectWriter::add(const char* key, Json value) {
    // Appends without looking for the key, so adding a key twice would leave two members of that
    // name. The held value must be an object, or get_ref throws.
    m_object.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
    return *this;
}

float narrowToFloat(double value) {
    // For example 1e39 becomes about 3.4e38; infinity and NaN skip the clamp and stay what they
    // are.
    constexpr double highest = std::numeric_limits<float>::max();
    if (std::isfinite(value) && std::fabs(value) > highest)
        return static_cast<float>(std::copysign(highest, value));
    return static_cast<float>(value);
}

} // namespace Tavelo::JsonFields
