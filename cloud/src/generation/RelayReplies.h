#pragma once

// What the relay (`run`) answers: the diffusion server's own reply, or our
// refusals in the common error shape.

#include "HttpClient.h"
#include "mureva/common/Http.h"

namespace tavelo::generation {

// The server's own reply, whatever its status; 502/504 when none came.
mureva::common::Response relayedReply(const ClientReply& answer);
// The held request of a job that was cancelled: 409 "cancelled".
mureva::common::Response cancelledReply();

} // namespace tavelo::generation
