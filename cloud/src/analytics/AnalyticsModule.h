#pragma once

#include "module/Module.h"

namespace tavelo::cloud {

// POST /v1/analytics/events from signed-in users.
class AnalyticsModule : public ServiceModule {
public:
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;
};

} // namespace tavelo::cloud
