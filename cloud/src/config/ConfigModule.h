#pragma once

#include "config/RemoteConfig.h"
#include "module/Module.h"

#include <memory>

namespace tavelo::cloud {

// GET /v1/config: the whole map with an ETag; 304 when If-None-Match matches.
class ConfigModule : public ServiceModule {
public:
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;

private:
    std::unique_ptr<RemoteConfig> config_;
};

} // namespace tavelo::cloud
