/*
 * Registers two POST routes that forward work to diffusion servers once `verify` has accepted the
 * caller. The run route branches on "api_name": "result" and "cancel" go to the job service by the
 * app's id, "progress" is a direct GET, and a generation goes through the job queue when the body
 * carries a "job_id", else straight to the server. Replies come later from callbacks, so these
 * keep their own copy of `reply`. Settings, client and job service are captured by reference and
 * must outlive the registered handlers.
 */
#include "GenerationRoutes.h"
#include "LocalJobService.h"
#include "RelayReplies.h"
#include "WebUiPayload.h"

namespace tavelo::generation {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

// A missing key and a value of another type both give "", so callers cannot tell the two apart.
std::string stringMember(const ordered_json& body, const char* key) {
    auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : "";
}

// The self-hosted server of the job's endpoint, else the default one.
std::string serverFor(const GenerationSettings& settings, const ordered_json& body) {
    // An unknown endpoint, or one with an empty server list, falls back to the default server
    // without an error. Of several servers only the first is used.
    auto found = settings.endpoints.find(stringMember(body, "runpod_endpoint"));
    if (found != settings.endpoints.end() && !found->second.servers.empty())
        return found->second.servers.front();
    return settings.defaultServer;
}

// The app's own id of the job, "" when the body has none (or null); 400 when
// it is not a plain name.
mureva::common::Outcome<std::string> clientJobId(const ordered_json& body) {
    auto found = body.find("job_id");
    if (found == body.end() || found->is_null())
        return std::string();
    // A JSON number such as 12 is refused, not converted to text.
    if (!found->is_string() || !isPlainId(found->get<std::string>()))
        return ErrorReply{400, "invalid-argument",
                          "\"job_id\" must be 1 to 64 letters, digits, '-' or '_'"};
    return found->get<std::string>();
}

// The `replace` handler substitutes invalid UTF-8, where the default handler would make dump
// throw.
std::string dumped(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

} // namespace

void addRelayRoute(Router& router, const GenerationSettings& settings, VerifyUser verify,
                   HttpClient& client, LocalJobService& jobs) {
    auto handle = [&settings, verify = std::move(verify), &client, &jobs](Request request,
                                                                          Reply reply) {
        mureva::common::Outcome<std::string> caller = verify(request);
        if (!caller) {
            reply(errorResponse(caller.refusal()));
            return;
        }
        std::string uid = std::move(*caller);
        mureva::common::Outcome<ordered_json> parsed = parseJsonObject(request);
        if (!parsed) {
            reply(errorResponse(parsed.refusal()));
            return;
        }
        ordered_json& body = *parsed;
        auto apiName = body.find("api_name");
        if (apiName == body.end() || !apiName->is_string()) {
            reply(errorResponse(400, "invalid-argument",
                                "\"api_name\" is required: \"txt2img\", \"img2img\", "
                                "\"progress\", \"result\" or \"cancel\""));
            return;
        }
        std::string name = apiName->get<std::string>();
        // Checked for whatever "api_name" was given, so a malformed "job_id" gets its 400 even
        // with "progress", which makes no use of the id.
        mureva::common::Outcome<std::string> clientJob = clientJobId(body);
        if (!clientJob) {
            reply(errorResponse(clientJob.refusal()));
            return;
        }
        std::string clientId = std::move(*clientJob);
        std::string server = serverFor(settings, body);
        if (name == "result" || name == "cancel") {
            if (clientId.empty()) {
                reply(errorResponse(400, "invalid-argument", "\"job_id\" is required"));
                return;
            }
            // Both lookups take the uid along with the app's id, as the id is chosen by the app
            // and names a job only within one user.
            if (name == "result")
                jobs.relayResult(uid, clientId, reply);
            else
                jobs.cancelRelay(uid, clientId, reply);
            return;
        }
        if (name == "progress") {
            // The query carries no job id: the answer describes whatever the server is doing now,
            // with its preview picture, and bypasses the job queue.
            client.send({.method = "GET",
                         .url = server + "/sdapi/v1/progress?skip_current_image=false",
                         .timeout = settings.progressTimeout},
                        [reply](ClientReply answer) { reply(relayedReply(answer)); });
            return;
        }
        // The names handled above have returned by now, so what is left must be one that
        // sdapiJobPath maps to a server path.
        auto path = sdapiJobPath(name);
        if (!path) {
            reply(errorResponse(400, "invalid-argument",
                                "unknown \"api_name\": use \"txt2img\", \"img2img\", "
                                "\"progress\", \"result\" or \"cancel\""));
            return;
        }
        // Must be read before the next statement, which moves `body` away. `server` was taken from
        // it earlier for the same reason.
        std::string endpoint = stringMember(body, "runpod_endpoint");
        mureva::common::Outcome<ordered_json> payload = toWebUiPayload(std::move(body));
        if (!payload) {
            reply(errorResponse(payload.refusal()));
            return;
        }
        if (!clientId.empty()) {
            // An endpoint name that is not plain is recorded as "" instead of being refused; the
            // job still runs, because `server` was already chosen.
            jobs.submitRelay({.uid = std::move(uid),
                              .endpoint = isPlainId(endpoint) ? endpoint : "",
                              .apiName = name,
                              .payload = std::move(*payload),
                              .clientId = std::move(clientId),
                              .server = std::move(server)},
                             reply);
            return;
        }
        // The reply waits on the socket; no thread is held while the job runs.
        client.send({.method = "POST",
                     .url = server + *path,
                     .headers = {{"Content-Type", "application/json"}},
                     .body = dumped(*payload),
                     .timeout = settings.relayTimeout},
                    [reply](ClientReply answer) { reply(relayedReply(answer)); });
    };
    // The path is fixed at registration, whereas the handler reads servers and timeouts through
    // the settings reference on each request.
    router.addAsync("POST", settings.basePath + "/run", std::move(handle),
                    {.maxBodyBytes = settings.maxBodyBytes});
}

void addPngInfoRoute(Router& router, const GenerationSettings& settings, VerifyUser verify,
                     HttpClient& client) {
    // The picture goes to the default server as it came: the diffusion
    // server judges its body, and its reply (or refusal) is the answer.
    auto handle = [&settings, verify = std::move(verify), &client](Request request, Reply reply) {
        if (mureva::common::Outcome<std::string> caller = verify(request); !caller) {
            reply(errorResponse(caller.refusal()));
            return;
        }
        // Bounded by progressTimeout, not by the longer-running jobs' relayTimeout; when it
        // passes, relayedReply answers 504.
        ClientRequest forward{.method = "POST",
                              .url = settings.defaultServer + "/sdapi/v1/png-info",
                              .headers = {{"Content-Type", "application/json"}},
                              .body = std::move(request.body),
                              .timeout = settings.progressTimeout};
        client.send(std::move(forward),
                    [reply](ClientReply answer) { reply(relayedReply(answer)); });
    };
    router.addAsync("POST", settings.basePath + "/sdapi/v1/png-info", std::move(handle),
                    {.maxBodyBytes = settings.maxBodyBytes});
}

} // namespace tavelo::generation
