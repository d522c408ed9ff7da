/*
 * Serves the configuration over HTTP, asking RemoteConfig on each request, and answers 304 with no
 * body when the client's ETag is the current one.
 */
#include "config/ConfigModule.h"

#include "module/Blocking.h"

namespace tavelo::cloud {

using namespace mureva::common;

void ConfigModule::registerRoutes(Router& router, ModuleContext& context) {
    config_ = std::make_unique<RemoteConfig>(context.settings.dataDir / "config.json");
    // The handler keeps this reference, so config_ must not be replaced while the route can be
    // called.
    RemoteConfig& config = *config_;
    addBlocking(router, context.databasePool, "GET", "/v1/config", [&config](const Request& r) {
        ConfigSnapshot snapshot = config.current();
        Response response;
        if (r.header("If-None-Match") == std::optional<std::string_view>(snapshot.etag))
            response = Response::text(304, "");
        else
            response = jsonResponse({{"values", snapshot.values}});
        response.setHeader("ETag", snapshot.etag);
        response.setHeader("Cache-Control", "no-cache");
        return response;
    });
}

} // namespace tavelo::cloud
