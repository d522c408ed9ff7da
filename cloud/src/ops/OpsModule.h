#pragma once

#include "module/Module.h"

namespace tavelo::cloud {

// GET /healthz (the store answers) and GET /metrics (Prometheus text).
class OpsModule : public ServiceModule {
public:
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;
};

} // namespace tavelo::cloud
