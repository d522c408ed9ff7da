/*
 * Counts likes for a batch of artwork ids, with one counting query per id once the caller is
 * signed in and the list has the right shape. The counts are gathered in an object keyed by id, so
 * a repeated id gives one member.
 */
#include "docapi/LikeCountModule.h"

#include "DocumentStore.h"
#include "DocumentValues.h"
#include "auth/Authenticator.h"
#include "docapi/IdList.h"
#include "module/Blocking.h"
#include "mureva/common/Json.h"

namespace tavelo::cloud {

using namespace mureva::common;
using nlohmann::ordered_json;

void LikeCountModule::registerRoutes(Router& router, ModuleContext& context) {
    auto& store = context.store;
    auto& auth = context.authenticator;
    auto& pool = context.databasePool;
    addBlockingRead(router, pool, "POST", "/v1/likes/counts", [&](const Request& r) {
        if (auto caller = auth.authenticate(r); !caller)
            return errorResponse(caller.refusal());
        const auto ids = idListOf(r, "artworkIds", maxArtworks);
        if (!ids)
            return errorResponse(ids.refusal());
        ordered_json counts = ordered_json::object();
        for (const std::string& id : *ids) {
            documents::Query likes{.collection = "likes", .where = {{"artworkId", id}}};
            // Checked inside the loop, so a bad id refuses the whole request and drops the counts
            // already made.
            if (documents::Problem problem = documents::queryProblem(likes))
                return errorResponse(400, "invalid-argument", *problem);
            // Two likes by one user and one by another count as 2; an id no like names gets 0.
            counts[id] = store.countDistinct(likes, "userId");
        }
        return jsonResponse({{"counts", counts}});
    });
}

} // namespace tavelo::cloud
