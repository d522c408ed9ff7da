#pragma once

// The one reader of JSON texts that come from outside (request bodies, peer
// replies). nlohmann's reader builds a value without recursion, but copying,
// dumping, comparing and walking a value recurse once per level, so a hostile
// text of a few hundred kilobytes can nest deep enough to overflow the stack
// long after it was read. This reader refuses such texts while reading, before
// any value exists. It also refuses what would silently change the meaning of
// a body: a key repeated in one object (which one wins is up to the reader) and
// an integer outside the 64-bit ranges (it would become a rounded double).

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mureva::common {

// How deep arrays and objects may nest, the outermost counting as 1. The
// app's own reader allows the same, so whatever the app writes, both
// servers read.
inline constexpr int MAX_JSON_NESTING = 64;

enum class JsonRefusal {
    None,
    Syntax,       // not one JSON value
    TooDeep,      // nests deeper than MAX_JSON_NESTING
    DuplicateKey, // a key repeated in one object
    IntegerRange, // an integer outside both the signed and unsigned 64-bit ranges
};

struct JsonRead {
    nlohmann::ordered_json value; // null unless accepted
    JsonRefusal refusal = JsonRefusal::None;
    std::size_t byte = 0; // for Syntax: how many bytes were read when it failed
    std::string message;  // for people, e.g. "nests deeper than 64 levels"

    bool accepted() const { return refusal == JsonRefusal::None; }
};

JsonRead readJson(std::string_view text);

} // namespace mureva::common
