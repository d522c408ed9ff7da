/*
 * Turns the outcome of a call to the diffusion server into the text a failed job shows, with an
 * empty string standing for success. serverFailure tests the outcome in order: timeout, no
 * delivery, status 200, then other statuses. For the last case it asks webUiErrorMessage for the
 * server's own words and falls back to the start of the raw body. Both functions work on their
 * arguments alone and share no state.
 */
#include "ServerFailure.h"

#include "mureva/common/JsonReader.h"

#include <nlohmann/json.hpp>

namespace tavelo::generation {

using json = nlohmann::ordered_json;

// The web UI's error bodies: {"error","detail","body","errors"} and the 422
// form {"detail":[{"loc":[...],"msg":...}]}.
std::string webUiErrorMessage(const json& body) {
    if (!body.is_object())
        return {};
    auto detail = body.find("detail");
    if (detail != body.end() && detail->is_array() && !detail->empty()) {
        // Only the first entry of a 422 list is reported. With "loc" ["body","steps"] and "msg"
        // "field required" the text is "body.steps: field required"; a numeric part such as 0 is
        // dumped as "0".
        const json& first = (*detail)[0];
        std::string where;
        if (first.contains("loc") && first["loc"].is_array())
            for (const auto& part : first["loc"])
                where += (where.empty() ? "" : ".") +
                         (part.is_string() ? part.get<std::string>() : part.dump());
        std::string message = first.value("msg", "invalid request");
        return where.empty() ? message : where + ": " + message;
    }
    // The order decides which text wins, and empty strings are passed over: with "detail" "",
    // "errors" "out of memory" and "error" "RuntimeError" the result is "out of memory".
    for (const char* key : {"detail", "errors", "error", "message"}) {
        auto found = body.find(key);
        if (found != body.end() && found->is_string() && !found->get<std::string>().empty())
            return found->get<std::string>();
    }
    return {};
}

std::string serverFailure(const ClientReply& reply, std::chrono::milliseconds timeout) {
    // Whole seconds are shown as such: 120000 ms reads "120 s", while 1500 ms stays "1500 ms".
    if (reply.timedOut)
        return "the diffusion server did not finish within " +
               (timeout.count() % 1000 == 0 ? std::to_string(timeout.count() / 1000) + " s"
                                            : std::to_string(timeout.count()) + " ms");
    if (!reply.delivered)
        return "the diffusion server cannot be reached: " + reply.error;
    json body = mureva::common::readJson(reply.body).value;
    if (reply.status == 200) {
        // A 200 alone is not success: without an "images" array the job would end with nothing to
        // show, so it counts as failed.
        if (body.is_object() && body.contains("images") && body["images"].is_array())
            return {};
        return "the diffusion server's reply holds no pictures";
    }
    std::string message = webUiErrorMessage(body);
    // A body without a known message, such as a proxy's HTML page, is quoted up to 200 bytes to
    // keep the job's error short.
    if (message.empty())
        message = reply.body.substr(0, 200);
    return "the diffusion server answered " + std::to_string(reply.status) +
           (message.empty() ? "" : ": " + message);
}

} // namespace tavelo::generation
