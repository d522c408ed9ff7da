#pragma once

// Start-up before the database answers: an instance started before its
// database (several services started in any order) serves already, answering
// 503 to every request, /healthz among them, and opens the store again with
// growing pauses until it can.

#include "mureva/common/HttpServer.h"

#include <functional>
#include <memory>

namespace tavelo::documents {
class DocumentStore;
}

namespace tavelo::cloud {

struct ReachedStore {
    std::unique_ptr<documents::DocumentStore> store; // null: stopped by a signal before
    // Serving the 503s on the instance's port while the database was away;
    // null when it answered at once. Stop it before the real server listens.
    std::unique_ptr<mureva::common::HttpServer> waiting;
};

// `open` throws documents::DocumentError "unavailable" while the database
// cannot be reached; any other failure ends the wait and is thrown on.
// `listening(port)` runs once the waiting server accepts.
ReachedStore
openStoreWhenReachable(const std::function<std::unique_ptr<documents::DocumentStore>()>& open,
                       const mureva::common::ServerOptions& serverOptions,
                       const std::function<void(unsigned short)>& listening);

} // namespace tavelo::cloud
