/*
 * Turns request text into a decoded picture in two stages: the text loses any data-URL prefix and
 * whitespace and becomes file bytes, then the PNG signature picks the decoder. The first stage to
 * fail ends the work with nothing.
 */
#include "PictureFile.h"

#include "JpegDecoder.h"
#include "mureva/common/Base64.h"

#include <cctype>

namespace mureva::diffusion {

std::optional<std::string> decodeBase64File(std::string_view text) {
    if (text.starts_with("data:")) {
        const auto comma = text.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        text.remove_prefix(comma + 1);
    }
    // Clients wrap long base64 lines; the line breaks carry nothing.
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    return common::base64Decode(compact);
}

std::optional<DecodedPng> decodePictureFile(std::string_view bytes) {
    // A PNG signature settles the choice, so a damaged PNG is not retried as JPEG.
    if (looksLikePng(bytes))
        return decodePng(bytes);
    if (auto jpeg = decodeJpeg(bytes))
        return DecodedPng{std::move(*jpeg), {}};
    return std::nullopt;
}

std::optional<DecodedPng> decodeBase64Picture(std::string_view text) {
    const auto bytes = decodeBase64File(text);
    if (!bytes)
        return std::nullopt;
    return decodePictureFile(*bytes);
}

} // namespace mureva::diffusion
