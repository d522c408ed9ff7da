#include "JsonStringLiteral.h"

#include <cstdio>

namespace mureva::diffusion {
namespace {

// The lead byte tells the length, and each following byte carries six bits. U+00E9 gives 0xC0 | 3
// and 0x80 | 0x29, that is C3 A9.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Expects exactly four hex digits at `at`, in either case. The closing quote of a literal is no
// hex digit, so a short escape fails there. After a failure, value may hold a partial number.
bool readHex4(std::string_view text, std::size_t at, unsigned& value) {
    if (at + 4 > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + unsigned(digit);
    }
    return true;
}

} // namespace

std::optional<std::string> jsonUnquote(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        const char c = literal[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash right before the closing quote has nothing to escape: in a literal of three
        // characters with the backslash at index 1, 1 + 2 >= 3 refuses it.
        if (i + 2 >= literal.size())
            return std::nullopt;
        const char e = literal[++i];
        unsigned code = 0;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u':
            if (!readHex4(literal, i + 1, code))
                return std::nullopt;
            i += 4;
            if (code >= 0xD800 && code < 0xDC00) {
                unsigned low = 0;
                if (literal.substr(i + 1, 2) != "\\u" || !readHex4(literal, i + 3, low) ||
                    low < 0xDC00 || low >= 0xE000)
                    return std::nullopt;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                // Stops on the last digit of the second escape; the loop's own increment moves
                // past it.
                i += 6;
            }
            appendUtf8(out, code);
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::string jsonQuote(std::string_view value) {
    std::string out = "\"";
    for (const char ch : value) {
        // With a signed char, bytes of 0x80 and above would be negative, fall below 0x20 and be
        // escaped by mistake.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

} // namespace mureva::diffusion
