#pragma once

// The request models of txt2img and img2img as the web UI declares them:
// every field with its type and default, in declaration order. Reading a
// body coerces each known field the lenient way the web UI's validator does
// (numbers from numeric strings, booleans from "yes"/"no", ...), fills the
// defaults for missing and null fields, drops unknown fields, and reports
// every field that does not fit at once.

#include "Outcome.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace mureva::diffusion {

enum class JobKind { Txt2Img, Img2Img };

// All fields of the model, in order, or the ValidationFailure of the body.
Outcome<nlohmann::ordered_json> readGenerationBody(std::string_view body, JobKind kind);

// The body of png-info: {"image": "<base64>"}, or its ValidationFailure.
Outcome<std::string> readPngInfoBody(std::string_view body);

} // namespace mureva::diffusion
