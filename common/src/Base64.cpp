/*
 * Converts bytes to Base64 text and back, in two alphabets that differ only in their last two
 * characters. The public functions forward to one shared encoder and one shared decoder. The
 * standard form pads its output with '=', the URL form does not, yet decoding takes padded or
 * unpadded text in either and returns nullopt for malformed input.
 */
#include "mureva/common/Base64.h"

#include <array>

namespace mureva::common {
namespace {

constexpr std::string_view standardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view urlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Where char is signed, a byte from 0x80 up would be negative and spill ones over its
        // neighbours without the cast.
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                     (unsigned char)bytes[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (rest == 2)
            v |= (unsigned char)bytes[i + 1] << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        if (rest == 2)
            out += alphabet[v >> 6 & 63];
        if (pad)
            out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

std::optional<std::string> decode(std::string_view text, std::string_view alphabet) {
    std::array<int, 256> values;
    values.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[(unsigned char)alphabet[i]] = int(i);

    // Padding is stripped only at a length divisible by four: "QQ==" and "QQ" both give "A", while
    // "QQ=" fails below because '=' has no value.
    if (text.size() % 4 == 0 && !text.empty()) {
        std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
        text.remove_suffix(padding);
    }
    // A single leftover character carries six bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;

    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = values[(unsigned char)c];
        if (v < 0)
            return std::nullopt;
        // Old bits shift out of the top harmlessly, as only the lowest `bits` are still pending.
        buffer = buffer << 6 | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(buffer >> bits & 0xff);
        }
    }
    // Leftover bits must be zero, or two texts would decode to the same bytes.
    if ((buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

} // namespace

std::string base64Encode(std::string_view bytes) {
    return encode(bytes, standardAlphabet, true);
}
std::optional<std::string> base64Decode(std::string_view text) {
    return decode(text, standardAlphabet);
}
std::string base64UrlEncode(std::string_view bytes) {
    return encode(bytes, urlAlphabet, false);
}
std::optional<std::string> base64UrlDecode(std::string_view text) {
    return decode(text, urlAlphabet);
}

} // namespace mureva::common
