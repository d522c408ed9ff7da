#pragma once

#include "module/Module.h"

namespace tavelo::cloud {

class ObjectStore;

// Routes under /v1/documents and /v1/query over the document store, with
// the access rules of AccessRules.h; `objects` is where the rules look up
// the objects that artworks' picture links name.
class DocumentModule : public ServiceModule {
public:
    explicit DocumentModule(ObjectStore& objects);
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;

private:
    ObjectStore& objects_;
};

} // namespace tavelo::cloud
