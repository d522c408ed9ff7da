#pragma once

#include "app/Module.h"

namespace tavelo::cloud {

// Routes under /v1/documents and /v1/query over the document store, with
// the access rules of AccessRules.h.
class DocumentModule : public ServiceModule {
public:
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;
};

} // namespace tavelo::cloud
