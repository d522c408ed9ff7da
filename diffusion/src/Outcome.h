#pragma once

// What reading or running a request gives: its value, or the web UI's
// refusal (ApiErrors.h) that becomes the client's reply.

#include "ApiErrors.h"
#include "mureva/common/Outcome.h"

namespace mureva::diffusion {

template <typename T>
using Outcome = common::Outcome<T, Refusal>;

} // namespace mureva::diffusion
