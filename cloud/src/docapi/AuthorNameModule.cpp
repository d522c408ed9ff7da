/*
 * Answers a batch of user ids with one object keyed by uid. After sign-in and the shape of the
 * list, each id is checked before the first document is read, so one bad id refuses the whole
 * batch. Unknown users are left out of the reply, not reported as errors.
 */
#include "docapi/AuthorNameModule.h"

#include "DocumentStore.h"
#include "DocumentValues.h"
#include "auth/Authenticator.h"
#include "docapi/IdList.h"
#include "module/Blocking.h"
#include "mureva/common/Json.h"

namespace tavelo::cloud {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

// A field of the user document as the app wrote it; anything but a text is
// no value.
std::string textField(const ordered_json& fields, const char* key) {
    const auto value = fields.find(key);
    return value != fields.end() && value->is_string() ? value->get<std::string>() : "";
}

} // namespace

void AuthorNameModule::registerRoutes(Router& router, ModuleContext& context) {
    auto& store = context.store;
    auto& auth = context.authenticator;
    addBlockingRead(router, context.databasePool, "POST", "/v1/users/names", [&](const Request& r) {
        if (auto caller = auth.authenticate(r); !caller)
            return errorResponse(caller.refusal());
        const auto uids = idListOf(r, "uids", maxUsers);
        if (!uids)
            return errorResponse(uids.refusal());
        ordered_json names = ordered_json::object();
        for (const std::string& uid : *uids)
            if (documents::Problem problem = documents::documentIdProblem(uid))
                return errorResponse(400, "invalid-argument", *problem);
        for (const std::string& uid : *uids) {
            // One read per id; a uid listed twice is read twice but gives one member, as the
            // second assignment replaces the first.
            const auto user = store.get("users", uid);
            if (!user)
                continue;
            // Two fields are copied out by name; a missing or non-text one becomes "", so both
            // members are present for every user found.
            names[uid] = {{"username", textField(user->fields, "username")},
                          {"loginProvider", textField(user->fields, "loginProvider")}};
        }
        return jsonResponse({{"names", names}});
    });
}

} // namespace tavelo::cloud
