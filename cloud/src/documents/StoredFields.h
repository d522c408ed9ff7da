#pragma once

// A few top-level fields of a document's stored text, read without building
// the rest of it: what a decision needs (who owns the document, whether it
// is published) before the document is sent on as it is stored.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo::documents {

// The members `names` of the text's top-level object whose values are
// strings or booleans; other members, and values of other kinds, are left
// out (when a name repeats, its last value counts, as in a full read).
// DocumentError "internal" when the text is not a JSON object.
nlohmann::ordered_json readStoredFields(std::string_view text,
                                        const std::vector<std::string>& names);

} // namespace tavelo::documents
