#pragma once

// PNG files with their text chunks. Text is UTF-8 on our side; a chunk is
// written as tEXt when its text fits Latin-1 (what readers expect of the
// "parameters" chunk) and as iTXt otherwise, as picture libraries do.

#include "Picture.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mureva::diffusion {

using TextChunks = std::vector<std::pair<std::string, std::string>>; // key, UTF-8 text

std::string encodePng(const Picture& picture, const TextChunks& texts);

struct DecodedPng {
    Picture picture;  // alpha dropped, grey expanded to RGB, 16-bit reduced to 8
    TextChunks texts; // in file order
};

// Nothing for bytes that are not a whole, valid PNG of a sane size.
std::optional<DecodedPng> decodePng(std::string_view bytes);

bool looksLikePng(std::string_view bytes);

} // namespace mureva::diffusion
