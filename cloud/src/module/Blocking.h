#pragma once

#include "mureva/common/Router.h"
#include "mureva/common/WorkerPool.h"

#include <functional>

namespace tavelo::cloud {

// Registers a handler that runs on the worker pool instead of a network
// thread. Store errors become replies (DocumentError codes to HTTP statuses);
// a full queue answers 503 at once rather than letting latency grow unbounded.
void addBlocking(mureva::common::Router& router, mureva::common::WorkerPool& pool,
                 std::string method, const std::string& pattern,
                 std::function<mureva::common::Response(const mureva::common::Request&)> handler,
                 mureva::common::RouteOptions options = {});

// As addBlocking, for a handler that only reads the store. It runs on the
// network thread that read the request when the pool lets it
// (WorkerPool::runHereOrSubmit): a read costs less than handing it to a pool
// thread and its reply back. Writes stay on the pool: on SQLite they wait
// for a commit shared with the writes around them, and the more wait
// together the fewer syncs they need.
void addBlockingRead(
    mureva::common::Router& router, mureva::common::WorkerPool& pool, std::string method,
    const std::string& pattern,
    std::function<mureva::common::Response(const mureva::common::Request&)> handler);

} // namespace tavelo::cloud
