#include "docapi/LikeCountModule.h"

#include "DocumentStore.h"
#include "auth/Authenticator.h"
#include "module/Blocking.h"
#include "mureva/common/Json.h"

namespace tavelo::cloud {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

std::vector<std::string> artworkIdsOf(const ordered_json& body) {
    const auto ids = body.find("artworkIds");
    if (ids == body.end() || !ids->is_array() || ids->empty() ||
        ids->size() > LikeCountModule::maxArtworks)
        throw HttpError(400, "invalid-argument",
                        "\"artworkIds\" must be an array of 1 to " +
                            std::to_string(LikeCountModule::maxArtworks) + " ids");
    std::vector<std::string> list;
    for (const auto& id : *ids) {
        if (!id.is_string())
            throw HttpError(400, "invalid-argument", "every artwork id must be a string");
        list.push_back(id.get<std::string>());
    }
    return list;
}

} // namespace

void LikeCountModule::registerRoutes(Router& router, ModuleContext& context) {
    auto& store = context.store;
    auto& auth = context.authenticator;
    addBlocking(router, context.databasePool, "POST", "/v1/likes/counts", [&](const Request& r) {
        auth.require(r);
        ordered_json counts = ordered_json::object();
        for (const std::string& id : artworkIdsOf(parseJsonObject(r))) {
            documents::Query likes{.collection = "likes", .where = {{"artworkId", id}}};
            counts[id] = store.countDistinct(likes, "userId");
        }
        return jsonResponse({{"counts", counts}});
    });
}

} // namespace tavelo::cloud
