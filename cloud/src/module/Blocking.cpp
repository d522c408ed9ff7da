/*
 * Registers synchronous handlers as asynchronous routes, so that store calls need not hold up a
 * network thread. Both public functions go through addHandedOff and differ in the Place they ask
 * for. For each request it wraps the handler in a job that sends the reply itself and turns
 * exceptions into error replies. When the pool refuses the job, the route answers 503 at once.
 */
#include "module/Blocking.h"

#include "DocumentStore.h"
#include "mureva/common/Log.h"

namespace tavelo::cloud {

using namespace mureva::common;

// Codes not listed here count as internal errors. Callers also treat results from 500 up as
// failures whose details are logged and not sent.
static int statusOf(const std::string& documentCode) {
    if (documentCode == "invalid-argument")
        return 400;
    if (documentCode == "not-found")
        return 404;
    if (documentCode == "unavailable")
        return 503;
    return 500;
}

enum class Place { Pool, HereWhenAllowed };

static void addHandedOff(Router& router, WorkerPool& pool, std::string method,
                         const std::string& pattern,
                         std::function<Response(const Request&)> handler, RouteOptions options,
                         Place place) {
    // One handler object serves the route's requests, which may run on several threads at once, so
    // state it captures must tolerate concurrent calls.
    auto shared = std::make_shared<std::function<Response(const Request&)>>(std::move(handler));
    router.addAsync(
        std::move(method), pattern,
        [&router, &pool, shared, place](Request request, Reply reply) {
            // The job can outlive this callback, so it owns the request. The reply is copied, not
            // moved, because the refusal below still needs it after the job has been moved away.
            // The router is held by reference and must outlive queued jobs.
            auto job = [&router, shared, request = std::move(request), reply] {
                try {
                    reply((*shared)(request));
                } catch (const documents::DocumentError& error) {
                    if (statusOf(error.code) >= 500)
                        logError("tavelo.documents", "store failed").field("error", error.what());
                    // For "not-found" the client reads the store's own message with 404; for
                    // "unavailable" it reads "the store failed" with 503, and the real text goes
                    // to the log.
                    std::string message = statusOf(error.code) >= 500 ? "the store failed"
                                                                      : std::string(error.what());
                    reply(
                        router.formatError(ErrorReply{statusOf(error.code), error.code, message}));
                } catch (const std::exception& error) {
                    logError("tavelo.http", "handler failed").field("error", error.what());
                    reply(router.formatError(ErrorReply{500, "internal", "internal error"}));
                }
            };
            // With HereWhenAllowed the job may already have run, and replied, by the time this
            // call returns.
            const bool taken = place == Place::Pool ? pool.submit(std::move(job))
                                                    : pool.runHereOrSubmit(std::move(job));
            if (!taken)
                reply(router.formatError(ErrorReply{503, "unavailable", "the server is busy"}));
        },
        options);
}

void addBlocking(Router& router, WorkerPool& pool, std::string method, const std::string& pattern,
                 std::function<Response(const Request&)> handler, RouteOptions options) {
    addHandedOff(router, pool, std::move(method), pattern, std::move(handler), options,
                 Place::Pool);
}

void addBlockingRead(Router& router, WorkerPool& pool, std::string method,
                     const std::string& pattern, std::function<Response(const Request&)> handler) {
    addHandedOff(router, pool, std::move(method), pattern, std::move(handler), {},
                 Place::HereWhenAllowed);
}

} // namespace tavelo::cloud
