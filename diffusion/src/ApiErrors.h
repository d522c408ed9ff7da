#pragma once

// The two failure shapes of the web UI's API:
//  - a body that does not fit the request model: 422
//    {"detail":[{"loc":["body","steps"],"msg":"…","type":"…"}]}
//  - any other failure: {"error":"<kind>","detail":"…","body":"…","errors":"…"}
//    with its own status.
// A client's mistake is an ordinary outcome of a route, so these are values
// handed back to the route (Outcome.h), never thrown.

#include "mureva/common/Http.h"

#include <string>
#include <variant>
#include <vector>

namespace mureva::diffusion {

using LocationPart = std::variant<std::string, int>;

struct ValidationIssue {
    std::vector<LocationPart> location; // starts with "body"
    std::string message;
    std::string type;
};

struct ValidationFailure {
    explicit ValidationFailure(std::vector<ValidationIssue> found)
        : issues(std::move(found)) {}
    std::vector<ValidationIssue> issues;
};

struct ApiFailure {
    ApiFailure(int httpStatus, std::string detailText, std::string errorKind = "HTTPException")
        : status(httpStatus)
        , kind(std::move(errorKind))
        , detail(std::move(detailText)) {}
    int status;
    std::string kind;
    std::string detail;
};

// Why a request was refused.
using Refusal = std::variant<ValidationFailure, ApiFailure>;

common::Response validationResponse(const ValidationFailure& failure);
common::Response failureResponse(const ApiFailure& failure);
common::Response refusalResponse(const Refusal& refusal);
// The web UI's plain {"detail": "..."} replies (unknown path, wrong method).
common::Response detailResponse(int status, const std::string& detail);

} // namespace mureva::diffusion
