#pragma once

#include "mureva/common/Http.h"
#include "mureva/common/Outcome.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tavelo::cloud {

// The JSON body's `key`: an array of 1 to `most` strings, or the 400 that
// says what was wrong with the body or the member. The batch routes that answer for several
// documents at once take their ids this way.
mureva::common::Outcome<std::vector<std::string>> idListOf(const mureva::common::Request& request,
                                                           const char* key, std::size_t most);

} // namespace tavelo::cloud
