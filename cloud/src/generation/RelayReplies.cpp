/*
 * Turns the outcome of one call to a diffusion server into the response the caller gets, and
 * builds the fixed refusal for a cancelled job.
 */
#include "RelayReplies.h"

#include "mureva/common/Json.h"
#include "mureva/common/Log.h"

namespace tavelo::generation {

using namespace mureva::common;

Response relayedReply(const ClientReply& answer) {
    // `delivered` is about transport only: a 500 sent by the server itself passes through below
    // unchanged, while 504 or 502 here means that no reply came.
    if (!answer.delivered) {
        logWarning("tavelo.generation", "relay failed").field("error", answer.error);
        int status = answer.timedOut ? 504 : 502;
        std::string message = answer.timedOut
                                  ? "the diffusion server did not answer in time"
                                  : "the diffusion server cannot be reached: " + answer.error;
        return errorResponse(status, answer.timedOut ? "timeout" : "unavailable", message);
    }
    return Response::text(answer.status, answer.body,
                          answer.contentType.empty() ? "application/json" : answer.contentType);
}

Response cancelledReply() {
    return errorResponse(409, "cancelled", "the job was cancelled");
}

} // namespace tavelo::generation
