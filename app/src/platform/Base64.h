#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>

namespace Tavelo::Base64 {

// The bytes of base64 text; none when the text is not base64 (standard
// alphabet, padding optional), as Qt's decoder judges it. The servers' form
// of a picture (standard alphabet, padded, no line breaks) is decoded here
// four letters at a time, several times faster than Qt's decoder, which
// takes every other text.
std::optional<QByteArray> decode(std::string_view text);

} // namespace Tavelo::Base64
