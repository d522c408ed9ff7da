#include "GenerationRoutes.h"
#include "WebUiPayload.h"
#include "mureva/common/Log.h"

namespace tavelo::generation {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

// The self-hosted server of the job's endpoint, else the default one.
std::string serverFor(const GenerationSettings& settings, const ordered_json& body) {
    auto endpoint = body.find("runpod_endpoint");
    if (endpoint != body.end() && endpoint->is_string()) {
        auto found = settings.endpoints.find(endpoint->get<std::string>());
        if (found != settings.endpoints.end() && !found->second.servers.empty())
            return found->second.servers.front();
    }
    return settings.defaultServer;
}

// The server's own reply, whatever its status; our error when none came.
Response relayed(const ClientReply& answer) {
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

} // namespace

void addRelayRoute(Router& router, const GenerationSettings& settings, VerifyUser verify,
                   HttpClient& client) {
    auto handle = [&settings, verify = std::move(verify), &client](Request request, Reply reply) {
        verify(request); // HttpError 401 becomes the reply
        ordered_json body = parseJsonObject(request);
        auto apiName = body.find("api_name");
        if (apiName == body.end() || !apiName->is_string()) {
            reply(errorResponse(
                400, "invalid-argument",
                "\"api_name\" is required: \"txt2img\", \"img2img\" or \"progress\""));
            return;
        }
        std::string server = serverFor(settings, body);
        ClientRequest forward;
        if (*apiName == "progress") {
            forward = {.method = "GET",
                       .url = server + "/sdapi/v1/progress?skip_current_image=false",
                       .timeout = settings.progressTimeout};
        } else if (auto path = sdapiJobPath(apiName->get<std::string>())) {
            forward = {.method = "POST",
                       .url = server + *path,
                       .headers = {{"Content-Type", "application/json"}},
                       .body = toWebUiPayload(std::move(body))
                                   .dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                       .timeout = settings.relayTimeout};
        } else {
            reply(errorResponse(
                400, "invalid-argument",
                "unknown \"api_name\": use \"txt2img\", \"img2img\" or \"progress\""));
            return;
        }
        // The reply waits on the socket; no thread is held while the job runs.
        client.send(std::move(forward), [reply](ClientReply answer) { reply(relayed(answer)); });
    };
    router.addAsync("POST", settings.basePath + "/run", std::move(handle),
                    {.maxBodyBytes = settings.maxBodyBytes});
}

} // namespace tavelo::generation
