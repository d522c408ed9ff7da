/*
 * Registers one route that authenticates the caller, checks the JSON body and hands the event to
 * Analytics. Each step returns its own error reply at the first failure, so nothing is stored
 * unless all checks pass. The handler runs through the database pool because recording writes to
 * the store.
 */
#include "analytics/AnalyticsModule.h"

#include "analytics/Analytics.h"
#include "auth/Authenticator.h"
#include "module/Blocking.h"

namespace tavelo::cloud {

using namespace mureva::common;

namespace {

// The cast to unsigned char is needed because the character functions are undefined for negative
// values, which bytes of UTF-8 text can be.
bool validEventName(const std::string& name) {
    if (name.empty() || name.size() > 64 || !std::isalpha((unsigned char)name[0]))
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_')
            return false;
    return true;
}

} // namespace

void AnalyticsModule::registerRoutes(Router& router, ModuleContext& context) {
    auto& auth = context.authenticator;
    // The handler holds a copy of this pointer, which keeps the object alive after this method
    // returns. The authenticator is held by reference and must outlive the route.
    auto analytics = std::make_shared<Analytics>(context.store);
    addBlocking(
        router, context.databasePool, "POST", "/v1/analytics/events",
        [&auth, analytics](const Request& r) {
            Outcome<Principal> principal = auth.authenticate(r);
            if (!principal)
                return errorResponse(principal.refusal());
            Outcome<nlohmann::ordered_json> body = parseJsonObject(r);
            if (!body)
                return errorResponse(body.refusal());
            Outcome<std::string> name = requireString(*body, "name");
            if (!name)
                return errorResponse(name.refusal());
            if (!validEventName(*name))
                return errorResponse(ErrorReply{400, "invalid-argument",
                                                "\"name\" must be 1 to 64 letters, digits or '_', "
                                                "starting with a letter"});
            Outcome<std::optional<std::string>> parameter = optionalString(*body, "parameter");
            if (!parameter)
                return errorResponse(parameter.refusal());
            // An absent parameter skips the check; 256 bytes pass and 257 are refused.
            if (*parameter && (*parameter)->size() > 256)
                return errorResponse(
                    ErrorReply{400, "invalid-argument", "\"parameter\" is longer than 256 bytes"});
            // The user comes from the authenticated principal and the time from the server's
            // clock, so the body can set neither.
            analytics->record(principal->uid, *name, *parameter, auth.now());
            return Response::text(204, "");
        },
        RouteOptions{4096});
}

} // namespace tavelo::cloud
