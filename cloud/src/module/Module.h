#pragma once

// The seam every part of the server plugs into. A module registers its
// routes on the router with what the context lends it; the composition root
// (CloudServer) builds the context once and calls each registered module.
// A part joins by implementing ServiceModule and being added to the list in
// CloudServer.cpp.

#include "mureva/common/Metrics.h"
#include "mureva/common/Router.h"
#include "mureva/common/WorkerPool.h"

#include <filesystem>
#include <string>

namespace tavelo::documents {
class DocumentStore;
}

namespace tavelo::cloud {

class Authenticator;
class Accounts;

struct ServerSettings {
    std::filesystem::path dataDir;
    std::string publicUrl; // scheme, host and port the download links start with
};

struct ModuleContext {
    const ServerSettings& settings;
    documents::DocumentStore& store;
    Accounts& accounts;
    const Authenticator& authenticator;
    mureva::common::WorkerPool& databasePool; // every blocking store call runs here
    mureva::common::Metrics& metrics;
};

class ServiceModule {
public:
    virtual ~ServiceModule() = default;
    virtual void registerRoutes(mureva::common::Router& router, ModuleContext& context) = 0;
};

} // namespace tavelo::cloud
