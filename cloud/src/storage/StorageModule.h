#pragma once

#include "module/Module.h"

namespace tavelo::cloud {

class ObjectStore;

// Routes under /v1/storage: upload, link, delete (owner only; deleting
// others' objects needs the admin role) and the token download links.
class StorageModule : public ServiceModule {
public:
    static constexpr std::size_t maxObjectBytes = 32u << 20;

    explicit StorageModule(ObjectStore& objects);
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;

private:
    ObjectStore& objects_;
    // An upload holds its thread while its body arrives, at the client's
    // pace: on a pool of their own, slow uploads cannot starve the database
    // pool that every other route waits on.
    mureva::common::WorkerPool uploads_{16, 1024};
};

} // namespace tavelo::cloud
