#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Tavelo {

// The system's JSON: keys keep their order, nulls are written, floating-point
// numbers are written in invariant form with the shortest digits that read
// back to the same value and always with a decimal point (7.0, 0.25).
using Json = nlohmann::ordered_json;

// The exact compact text ({"a":1,"b":7.0}). Never throws: invalid UTF-8 in a
// string is replaced by U+FFFD, NaN and infinities are written as null.
std::string dumpJson(const Json& value);

// How deep brackets may nest in a text parseJson takes: deeper than any
// record of the app. The library recurses per level when it copies,
// destroys or writes a value, so hostile depth must be refused early.
inline constexpr int MAX_JSON_NESTING = 64;

// Whether brackets in `text` nest deeper than MAX_JSON_NESTING (brackets
// inside strings do not count); a scan without recursion, for readers that
// must refuse such a text before any parser or copy recurses into it.
bool nestsTooDeep(std::string_view text);

// None when the text is not one JSON value (or nests deeper than
// MAX_JSON_NESTING); no exception escapes.
std::optional<Json> parseJson(std::string_view text);

// Reads `key` of an object into `field` when it is present, not null and of a
// fitting type; otherwise the field keeps its value (its default). Returns
// whether the field was set. Works for every type nlohmann can convert to.
template <typename T>
bool readJson(const Json& object, const char* key, T& field) {
    if (!object.is_object())
        return false;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return false;
    try {
        field = found->template get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace Tavelo
