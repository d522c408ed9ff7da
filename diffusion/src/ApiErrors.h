#pragma once

// The two failure shapes of the web UI's API:
//  - a body that does not fit the request model: 422
//    {"detail":[{"loc":["body","steps"],"msg":"…","type":"…"}]}
//  - any other failure: {"error":"<kind>","detail":"…","body":"…","errors":"…"}
//    with its own status.

#include "mureva/common/Http.h"

#include <stdexcept>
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

class ValidationFailure : public std::runtime_error {
public:
    explicit ValidationFailure(std::vector<ValidationIssue> found);
    std::vector<ValidationIssue> issues;
};

class ApiFailure : public std::runtime_error {
public:
    ApiFailure(int httpStatus, std::string detail, std::string errorKind = "HTTPException");
    int status;
    std::string kind;
    std::string detail;
};

common::Response validationResponse(const ValidationFailure& failure);
common::Response failureResponse(const ApiFailure& failure);
// The web UI's plain {"detail": "..."} replies (unknown path, wrong method).
common::Response detailResponse(int status, const std::string& detail);

} // namespace mureva::diffusion
