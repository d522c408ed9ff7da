/*
 * Serves POST run_runpod, where one path submits, polls and cancels jobs, told apart by
 * "api_name". Each request is first parsed and checked, then the endpoint's settings choose the
 * local or the serverless service. Polls and cancels need a task id and go straight to that
 * service; other requests are converted for the web UI and submitted. Refusals made here have the
 * same shape as job replies.
 */
#include "GenerationRoutes.h"
#include "JobReplies.h"
#include "WebUiPayload.h"
#include "mureva/common/JsonReader.h"

namespace tavelo::generation {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

// The request's verified principal and body, or the refusal to send.
struct Parsed {
    std::string uid;
    ordered_json body;
    std::string apiName;
    std::string endpoint;
};

// Absent members and those of another type both read as empty, so the callers need one check for
// either.
std::string stringMember(const ordered_json& body, const char* key) {
    auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : "";
}

// Returns nothing on success, with `out` filled in. The user is verified before the body is
// parsed, so an unverified caller costs no JSON work.
std::optional<Response> parse(const Request& request, const GenerationSettings& settings,
                              const VerifyUser& verify, Parsed& out) {
    mureva::common::Outcome<std::string> uid = verify(request);
    if (!uid)
        return jobRefusal(uid.refusal().status, uid.refusal().message);
    out.uid = std::move(*uid);
    JsonRead read = readJson(request.body);
    if (!read.accepted())
        return jobRefusal(400, "the body " + read.message);
    out.body = std::move(read.value);
    if (!out.body.is_object())
        return jobRefusal(400, "the body must be a JSON object");
    out.apiName = stringMember(out.body, "api_name");
    if (out.apiName.empty())
        return jobRefusal(400, "\"api_name\" is required: \"txt2img\", \"img2img\" or "
                               "\"progress\"");
    if (!sdapiJobPath(out.apiName) && out.apiName != "progress" && out.apiName != "cancel")
        return jobRefusal(400, "unknown \"api_name\" \"" + out.apiName +
                                   "\": use \"txt2img\", \"img2img\" or \"progress\"");
    out.endpoint = stringMember(out.body, "runpod_endpoint");
    if (out.endpoint.empty())
        return jobRefusal(400, "\"runpod_endpoint\" is required");
    // A malformed id is shown as "?", so its raw text stays out of the reply; a well-formed but
    // unknown one is named. Past this check the endpoint exists in the settings, which the handler
    // relies on when it dereferences the lookup.
    if (!isValidEndpointId(out.endpoint) || !settings.endpoint(out.endpoint))
        return jobRefusal(404, "unknown endpoint \"" +
                                   (isValidEndpointId(out.endpoint) ? out.endpoint : "?") + "\"");
    return std::nullopt;
}

} // namespace

void addJobRoute(Router& router, const GenerationSettings& settings, VerifyUser verify,
                 JobServices services) {
    // Holds settings by reference, so they must outlive the router's use of this handler.
    auto handle = [&settings, verify = std::move(verify), services](Request request, Reply reply) {
        Parsed parsed;
        if (auto refusal = parse(request, settings, verify, parsed)) {
            reply(std::move(*refusal));
            return;
        }
        JobService& service = settings.endpoint(parsed.endpoint)->service == ServiceKind::Local
                                  ? services.local
                                  : services.runpod;
        // These calls carry no payload, so they leave before the conversion. The user and endpoint
        // go along with the id, letting the service answer 404 for someone else's job.
        if (parsed.apiName == "progress" || parsed.apiName == "cancel") {
            std::string id = stringMember(parsed.body, "runpod_task_id");
            if (id.empty()) {
                reply(jobRefusal(400, "\"runpod_task_id\" is required"));
                return;
            }
            if (parsed.apiName == "progress")
                service.status(parsed.uid, parsed.endpoint, id, reply);
            else
                service.cancel(parsed.uid, parsed.endpoint, id, reply);
            return;
        }
        // Gives the body away; api_name and the endpoint were copied out of it in parse and stay
        // usable.
        mureva::common::Outcome<ordered_json> payload = toWebUiPayload(std::move(parsed.body));
        if (!payload) {
            reply(jobRefusal(payload.refusal().status, payload.refusal().message));
            return;
        }
        // clientId and server stay empty, since they belong to the relay's jobs.
        service.submit({.uid = std::move(parsed.uid),
                        .endpoint = std::move(parsed.endpoint),
                        .apiName = std::move(parsed.apiName),
                        .payload = std::move(*payload)},
                       reply);
    };
    router.addAsync("POST", settings.basePath + "/run_runpod", std::move(handle),
                    {.maxBodyBytes = settings.maxBodyBytes});
}

} // namespace tavelo::generation
