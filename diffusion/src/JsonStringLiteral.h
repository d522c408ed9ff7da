#pragma once

// JSON string literals, the way infotexts quote values that hold commas,
// colons or line breaks: escapes for quotes, backslashes and control
// characters, everything else (non-ASCII too) as it is.

#include <optional>
#include <string>
#include <string_view>

namespace mureva::diffusion {

std::string jsonQuote(std::string_view text);
// Nothing when the text is not one valid literal.
std::optional<std::string> jsonUnquote(std::string_view literal);

} // namespace mureva::diffusion
