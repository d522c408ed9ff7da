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

} // namespace tavelo::cloud
