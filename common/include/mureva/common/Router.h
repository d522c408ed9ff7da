#pragma once

// Maps method and path to a handler.
//
// Patterns are split at '/': a literal segment matches itself, "{name}"
// matches one non-empty segment, and a final "{name*}" matches the rest of
// the path (one or more segments). Parameters reach the handler
// percent-decoded in Request::params. An unknown path gets 404, a known path
// with another method 405 with "Allow".
//
//   router.get("/v1/items/{id}", [](const Request& r) {
//       return jsonResponse({{"id", r.param("id")}});
//   });
//   router.postAsync("/v1/slow", [&pool](Request r, Reply reply) {
//       pool.submit([r = std::move(r), reply] { reply(work(r)); });
//   });
//
// A synchronous handler runs on a network thread: keep it short. Blocking
// work belongs in an asynchronous handler that replies from elsewhere.

#include "mureva/common/Http.h"
#include "mureva/common/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mureva::common {

using SyncHandler = std::function<Response(const Request&)>;
using AsyncHandler = std::function<void(Request, Reply)>;
using ErrorFormatter = std::function<Response(const ErrorReply&)>;

struct RouteOptions {
    std::optional<std::size_t> maxBodyBytes; // the server's limit when unset
    // The handler reads the body itself through Request::bodyReader while it
    // arrives, instead of receiving it whole in Request::body. Its reads
    // block, so it must be an asynchronous handler that reads on a thread
    // of its own: the connection's network thread does the reading.
    bool streamedBody = false;
};

class Router {
public:
    Router();

    void add(std::string method, const std::string& pattern, SyncHandler handler,
             RouteOptions options = {});
    void addAsync(std::string method, const std::string& pattern, AsyncHandler handler,
                  RouteOptions options = {});
    void get(const std::string& p, SyncHandler h) { add("GET", p, std::move(h)); }
    void post(const std::string& p, SyncHandler h) { add("POST", p, std::move(h)); }
    void getAsync(const std::string& p, AsyncHandler h) { addAsync("GET", p, std::move(h)); }
    void postAsync(const std::string& p, AsyncHandler h) { addAsync("POST", p, std::move(h)); }

    // Replaces the JSON error shape of the refusals the router and the server
    // make themselves (404, 405, malformed requests).
    void setErrorFormatter(ErrorFormatter formatter);

    // The options of the route the request would reach; the defaults when none.
    RouteOptions routeOptions(const std::string& method, const std::string& path) const;
    // Finds the route, fills params and route, and runs the handler; every
    // failure becomes an error reply. Returns the matched pattern ("-" when
    // none), which names the request in logs and metrics.
    std::string dispatch(Request request, Reply reply) const;
    Response formatError(const ErrorReply& error) const;

private:
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<std::string> segments;
        AsyncHandler handler;
        RouteOptions options;
    };
    const Route* match(const std::string& method, const std::vector<std::string>& segments,
                       std::map<std::string, std::string>* params, bool* pathKnown) const;

    std::vector<Route> routes_;
    ErrorFormatter formatter_;
};

} // namespace mureva::common
