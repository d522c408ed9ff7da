/*
 * Parses text with simdjson and reads typed values strictly out of the resulting tree. Objects are
 * walked either in a fixed key order or by key lookup, and the read overloads convert single
 * values. A value of the wrong kind fails `require`, while null has its own meaning in each
 * reader. Elements point into the parser's buffers, so the parser must outlive them and must not
 * parse again while they are in use.
 */
#include "generation/SimdJsonFields.h"

#include "generation/JsonFields.h"
#include "platform/Json.h"

#include <algorithm>
#include <limits>

namespace Tavelo::SimdJsonFields {

namespace {

using simdjson::dom::element_type;

QString qtext(std::string_view text) {
    // Never a null QString: an empty text is written back as "", not null.
    return text.empty() ? QString(QLatin1String(""))
                        : QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

std::optional<element> parse(simdjson::dom::parser& parser, std::string_view text,
                             std::size_t readable) {
    // `readable` counts the bytes that may be read from the start of `text`. With room for the
    // padding simdjson parses in place; otherwise it is told to make a padded copy.
    const bool padded = readable >= text.size() + simdjson::SIMDJSON_PADDING;
    // parseJson's limit, so that both readers refuse the same texts; the tape
    // counts the document itself as one level above the root. A parser that
    // is used again keeps its buffers, growing them when a text is larger,
    // and its depth.
    constexpr std::size_t depth = MAX_JSON_NESTING + 1;
    // Only a wrong depth needs this call, as parse grows the capacity by itself. Including the
    // present capacity keeps a change of depth from shrinking the buffers.
    if (parser.max_depth() != depth &&
        parser.allocate(
            std::max({text.size(), parser.capacity(), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY}),
            depth))
        return std::nullopt;
    element root;
    if (parser.parse(text.data(), text.size(), !padded).get(root))
        return std::nullopt;
    return root;
}

Members::Members(element value) {
    simdjson::dom::object object;
    require(!value.get_object().get(object));
    m_next = object.begin();
    m_end = object.end();
}

element Members::next(std::string_view key) {
    // The end is tested first, because the iterator has no key to compare there.
    require(m_next != m_end && m_next.key_equals(key));
    return (m_next++).value();
}

KeyedObject::KeyedObject(element value) {
    simdjson::dom::object object;
    require(!value.get_object().get(object));
    m_members.reserve(object.size());
    for (const auto [key, member] : object)
        m_members.push_back({key, member});
    // A copy of the keys is sorted to bring duplicates together (a, b, a becomes a, a, b), leaving
    // m_members in document order for find. Duplicates are refused because a lookup could return
    // either one.
    std::vector<std::string_view> keys;
    keys.reserve(m_members.size());
    for (const auto& member : m_members)
        keys.push_back(member.key);
    std::sort(keys.begin(), keys.end());
    require(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
}

// The search starts after the last hit, so keys asked for in document order match at the first
// step. With 4 members and m_next at 3 it tries 3, 0, 1, 2. An empty object skips the loop and so
// the division by zero. Even this const call moves m_next.
std::optional<element> KeyedObject::find(std::string_view key) const {
    for (std::size_t step = 0; step < m_members.size(); ++step) {
        const std::size_t at = (m_next + step) % m_members.size();
        if (m_members[at].key == key) {
            m_next = at + 1;
            return m_members[at].value;
        }
    }
    return std::nullopt;
}

// An absent key and null both give none, but an empty text gives an empty string.
std::optional<std::string> readText(const KeyedObject& object, std::string_view key) {
    const auto value = object.find(key);
    if (!value || value->is_null())
        return std::nullopt;
    std::string_view text;
    require(!value->get_string().get(text));
    return std::string(text);
}

void read(element value, QString& field) {
    // Null leaves the field at the value it already had.
    if (value.is_null())
        return;
    std::string_view text;
    require(!value.get_string().get(text));
    field = qtext(text);
}

void read(element value, std::optional<QString>& field) {
    // Here null clears the field, unlike in the plain overloads.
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
    // 3.0 is refused as a double, and 2147483648 as beyond int.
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
        // The int reader would skip a null and leave the new entry at 0, turning [1, null] into
        // [1, 0].
        require(!entry.is_null());
        read(entry, numbers.emplace_back());
    }
    // Assigned last, so a refused entry leaves the field unchanged.
    field = std::move(numbers);
}

} // namespace Tavelo::SimdJsonFields
