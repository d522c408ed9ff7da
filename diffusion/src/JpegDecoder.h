#pragma once

// JPEG input pictures (the app sends its inputs as JPEG files).

#include "Picture.h"

#include <optional>
#include <string_view>

namespace mureva::diffusion {

bool looksLikeJpeg(std::string_view bytes);
// Nothing for bytes that are not a decodable JPEG of a sane size.
std::optional<Picture> decodeJpeg(std::string_view bytes);

} // namespace mureva::diffusion
