#pragma once

#include "mureva/common/Outcome.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavelo::cloud {

// The body's `key`: an array of 1 to `most` strings, or 400 invalid-argument
// naming what was wrong. The batch routes that answer for several documents
// at once take their ids this way.
mureva::common::Outcome<std::vector<std::string>> idListOf(const nlohmann::ordered_json& body,
                                                           const char* key, std::size_t most);

} // namespace tavelo::cloud
