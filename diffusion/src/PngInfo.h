#pragma once

// POST png-info: the settings text a picture carries. The reply's keys come
// in the order "info", "items", "parameters", so its text begins with
// {"info":"…","items":{…} — readers cut it as text.

#include <string>
#include <string_view>

namespace mureva::diffusion {

// Throws ValidationFailure for a body without "image", ApiFailure for an
// image that does not decode.
std::string pngInfoReplyJson(std::string_view body);

} // namespace mureva::diffusion
