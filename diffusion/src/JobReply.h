#pragma once

// The replies of the API as JSON text: a finished job
// {"images":[…],"parameters":{…},"info":"<JSON text>"} and the progress
// report.

#include "GenerationRequest.h"
#include "Generator.h"
#include "Progress.h"

#include <string>

namespace mureva::diffusion {

std::string jobReplyJson(const GenerationRequest& request, const JobResult& job);
std::string progressReplyJson(const ProgressState& state);

} // namespace mureva::diffusion
