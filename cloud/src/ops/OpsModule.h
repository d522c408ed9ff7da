#pragma once

#include "module/Module.h"

namespace tavelo::cloud {

class ObjectBytes;

// GET /healthz (the document store and the objects' store answer) and
// GET /metrics (Prometheus text).
class OpsModule : public ServiceModule {
public:
    explicit OpsModule(ObjectBytes& objectBytes);
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;

private:
    ObjectBytes& objectBytes_;
};

} // namespace tavelo::cloud
