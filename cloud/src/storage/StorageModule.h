#pragma once

#include "app/Module.h"

#include <memory>

namespace tavelo::cloud {

class ObjectStore;

// Routes under /v1/storage: upload, link, delete (owner only; deleting
// others' objects needs the admin role) and the token download links.
class StorageModule : public ServiceModule {
public:
    static constexpr std::size_t maxObjectBytes = 32u << 20;

    StorageModule();
    ~StorageModule() override;
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;

private:
    std::unique_ptr<ObjectStore> objects_;
};

} // namespace tavelo::cloud
