/*
 * Builds the JSON replies of the job path; a refusal is a job reply with status FAILED and an
 * error.
 */
#include "JobReplies.h"

#include <nlohmann/json.hpp>

namespace tavelo::generation {

using nlohmann::ordered_json;

mureva::common::Response jobResponse(const JobView& job, const std::string* outputJson,
                                     int httpStatus) {
    ordered_json reply = {{"delayTime", job.delayTime},
                          {"executionTime", job.executionTime},
                          {"id", job.id},
                          {"status", job.status}};
    if (job.position > 0)
        reply["position"] = job.position;
    if (!job.error.empty())
        reply["error"] = job.error;
    // Invalid UTF-8 in an error text is replaced, where the default handler would throw.
    std::string text = reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    // The object already has four members, so a comma may follow: {"id":"a"} becomes
    // {"id":"a","output":[1]}. The text must be valid JSON, as nothing checks it here.
    if (outputJson) {
        text.pop_back(); // the closing brace
        text += ",\"output\":";
        text += *outputJson;
        text += '}';
    }
    return mureva::common::Response::text(httpStatus, std::move(text), "application/json");
}

mureva::common::Response jobRefusal(int httpStatus, const std::string& error,
                                    const std::string& id) {
    return jobResponse({.id = id, .status = "FAILED", .error = error}, nullptr, httpStatus);
}

} // namespace tavelo::generation
