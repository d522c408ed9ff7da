#pragma once

// What the back end changes in the app's job records before they reach a
// web UI server, because current servers need it (docs/cloud-api.md lists
// each change and why).

#include "mureva/common/Outcome.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavelo::generation {

// "/sdapi/v1/txt2img" for "txt2img", "/sdapi/v1/img2img" for "img2img",
// nullopt for anything else.
std::optional<std::string> sdapiJobPath(const std::string& apiName);

// The app's job record as a web UI server takes it: our own keys removed,
// the grid asked for when the job makes several pictures, ControlNet units
// enabled and their integer resize modes given the extension's names.
// Refused with 400 when "batch_size" times "n_iter" overflows.
mureva::common::Outcome<nlohmann::ordered_json> toWebUiPayload(nlohmann::ordered_json job);

} // namespace tavelo::generation
