#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mureva::common {

// Escapes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~), so
// the result is one path segment even when the input holds '/'.
std::string percentEncode(std::string_view text);
// nullopt on a malformed escape. With plusIsSpace, '+' reads as ' ' (query strings).
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = false);

} // namespace mureva::common
