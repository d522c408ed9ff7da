#pragma once

#include "module/Module.h"

namespace tavelo::cloud {

// POST /v1/users/names: the display names of the users asked for, so that
// an app can say who made a published artwork. A user document is otherwise
// readable by its own user only (it holds the e-mail address); only the
// name and the kind of account leave here.
class AuthorNameModule : public ServiceModule {
public:
    static constexpr std::size_t maxUsers = 100;
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;
};

} // namespace tavelo::cloud
