#pragma once

// POST png-info: the settings text a picture carries. The reply's keys come
// in the order "info", "items", "parameters", so its text begins with
// {"info":"…","items":{…} — readers cut it as text.

#include "Outcome.h"

#include <string>
#include <string_view>

namespace mureva::diffusion {

// The reply's text, or a ValidationFailure for a body without "image", an
// ApiFailure for an image that does not decode.
Outcome<std::string> pngInfoReplyJson(std::string_view body);

} // namespace mureva::diffusion
