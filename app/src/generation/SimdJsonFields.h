#pragma once

#include <QString>
#include <optional>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <vector>

// The pieces the app's fast JSON readers share. Each of those readers takes
// one exact form of a text (the form the app or its servers write) straight
// into records and gives up on anything else, which then goes to the general
// reader: the fast reader may only ever agree with it, never judge a text
// differently.
namespace Tavelo::SimdJsonFields {

using simdjson::dom::element;

// The text departs from the form the fast reader takes. Thrown and caught
// inside a fast reader only.
struct OtherForm {};

inline void require(bool condition) {
    if (!condition)
        throw OtherForm();
}

// The root value of `text`, or none when it is not one JSON value or nests
// deeper than parseJson (Json.h) allows. The element lives as long as the
// parser, or until its next parse. When `readable` (the bytes that may be read
// from text.data()) leaves simdjson's padding after the text, the text is
// read in place; otherwise the parser copies it first.
std::optional<element> parse(simdjson::dom::parser& parser, std::string_view text,
                             std::size_t readable = 0);

// The entries of the array `text` holds, each read by `readEntry`; none when
// the text is no JSON array or an entry is another form.
template <typename Record, typename ReadEntry>
std::optional<std::vector<Record>> readArray(std::string_view text, ReadEntry readEntry) {
    simdjson::dom::parser parser;
    const auto root = parse(parser, text);
    simdjson::dom::array list;
    if (!root || root->get_array().get(list))
        return std::nullopt;
    try {
        std::vector<Record> records;
        records.reserve(list.size());
        for (const element entry : list)
            records.push_back(readEntry(entry));
        return records;
    } catch (const OtherForm&) {
        return std::nullopt;
    }
}

// The members of one object, taken in the order a writer puts them.
class Members {
public:
    explicit Members(element value);
    element next(std::string_view key);
    void finish() const { require(m_next == m_end); }

private:
    simdjson::dom::object::iterator m_next;
    simdjson::dom::object::iterator m_end;
};

// An object read by key in any order, as the general reader does. A key that
// occurs twice is another form: the general reader takes the last, this one
// would not know which.
class KeyedObject {
public:
    explicit KeyedObject(element value);
    std::optional<element> find(std::string_view key) const;

private:
    struct Member {
        std::string_view key;
        element value;
    };
    std::vector<Member> m_members;
    // Readers mostly ask for the keys in the order they are written, so a
    // look-up starts after the member found last.
    mutable std::size_t m_next = 0;
};

// The conversions JsonFields::read makes, for values of the type it expects:
// a null keeps the field's value (resets an optional text), a value of
// another type is another form.
void read(element value, QString& field);
void read(element value, std::optional<QString>& field);
void read(element value, int& field);
void read(element value, float& field);
void read(element value, bool& field);
void read(element value, std::vector<int>& field);

// The same by key: a missing key keeps the field's value.
template <typename Field>
void read(const KeyedObject& object, std::string_view key, Field& field) {
    if (const auto value = object.find(key))
        read(*value, field);
}
// The text of a string value, none when missing or null.
std::optional<std::string> readText(const KeyedObject& object, std::string_view key);

} // namespace Tavelo::SimdJsonFields
