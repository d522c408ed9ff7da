/*
 * Serves the health check and the metrics page, and adds a gauge for the database queue. The
 * health check runs on the database pool through addBlocking, so a full queue makes it answer 503
 * as well. The metrics route is registered directly on the router and does not wait for that pool.
 */
#include "ops/OpsModule.h"

#include "DocumentStore.h"
#include "module/Blocking.h"
#include "storage/ObjectBytes.h"

namespace tavelo::cloud {

using namespace mureva::common;

OpsModule::OpsModule(ObjectBytes& objectBytes)
    : objectBytes_(objectBytes) {}

void OpsModule::registerRoutes(Router& router, ModuleContext& context) {
    // The handlers capture the referenced objects, not the context, so these objects must live as
    // long as the routes.
    auto& store = context.store;
    auto& objectBytes = objectBytes_;
    addBlocking(router, context.databasePool, "GET", "/healthz",
                [&store, &objectBytes](const Request&) {
                    // The result is dropped because the probe document need not exist. What
                    // matters is that the store answers: a DocumentError thrown here becomes the
                    // error reply in addBlocking.
                    store.exists("_health", "probe");
                    if (objectBytes.problem())
                        return errorResponse(
                            ErrorReply{503, "unavailable", "the object store is unavailable"});
                    return jsonResponse({{"status", "ok"}});
                });
    auto& metrics = context.metrics;
    router.get("/metrics", [&metrics](const Request&) {
        return Response::text(200, metrics.render(), "text/plain; version=0.0.4");
    });
    auto& pool = context.databasePool;
    // The gauge keeps a callback instead of a number, so the queue length is read when it is asked
    // for.
    metrics.addGauge("database_queue_length", "Jobs waiting for a database worker.",
                     [&pool] { return double(pool.queued()); });
}

} // namespace tavelo::cloud
