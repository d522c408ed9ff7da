#include "platform/Base64.h"

#include <array>
#include <cstdint>

namespace Tavelo::Base64 {

namespace {

// Every letter's six bits; INVALID (a seventh bit, kept by OR-ing the
// values of a whole text) for every other byte, '=' included.
constexpr std::uint8_t INVALID = 0x80;

constexpr std::array<std::uint8_t, 256> LETTER_VALUES = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(INVALID);
    constexpr std::string_view ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < ALPHABET.size(); ++i)
        values[static_cast<unsigned char>(ALPHABET[i])] = std::uint8_t(i);
    return values;
}();

std::optional<QByteArray> decodeWithQt(std::string_view text) {
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

// None unless the text is in the servers' form.
std::optional<QByteArray> decodeServersForm(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t groups = text.size() / 4;
    QByteArray bytes(qsizetype(groups * 3 - padding), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    std::uint32_t seen = 0;
    // The last group is read apart: its padding is no letter.
    const auto group = [&](std::size_t letters) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint32_t value = i < letters ? LETTER_VALUES[in[i]] : 0;
            seen |= value;
            bits = bits << 6 | value;
        }
        return bits;
    };
    for (std::size_t n = 0; n + 1 < groups; ++n) {
        const std::uint32_t bits = group(4);
        out[0] = std::uint8_t(bits >> 16);
        out[1] = std::uint8_t(bits >> 8);
        out[2] = std::uint8_t(bits);
        in += 4;
        out += 3;
    }
    const std::uint32_t bits = group(4 - padding);
    for (std::size_t i = 0; i < 3 - padding; ++i)
        out[i] = std::uint8_t(bits >> (16 - 8 * i));
    if (seen & INVALID)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QByteArray> decode(std::string_view text) {
    if (auto bytes = decodeServersForm(text))
        return bytes;
    return decodeWithQt(text);
}

} // namespace Tavelo::Base64
