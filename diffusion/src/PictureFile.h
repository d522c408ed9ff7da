#pragma once

// Pictures as they arrive in request bodies: base64 text of a PNG or JPEG
// file, with or without a "data:image/...;base64," prefix.

#include "PngCodec.h"

#include <optional>
#include <string>
#include <string_view>

namespace mureva::diffusion {

// The file bytes; nothing when the text is not base64.
std::optional<std::string> decodeBase64File(std::string_view text);
// The picture and, for PNG, its text chunks; nothing when the bytes are no
// picture we read.
std::optional<DecodedPng> decodePictureFile(std::string_view bytes);
std::optional<DecodedPng> decodeBase64Picture(std::string_view text);

} // namespace mureva::diffusion
