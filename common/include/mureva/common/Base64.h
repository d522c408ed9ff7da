#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mureva::common {

// Standard alphabet with '=' padding.
std::string base64Encode(std::string_view bytes);
// Accepts padded or unpadded input; nullopt on any character outside the
// alphabet or a length no encoder produces.
std::optional<std::string> base64Decode(std::string_view text);

// URL-safe alphabet without padding, as JSON Web Tokens use it.
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

} // namespace mureva::common
