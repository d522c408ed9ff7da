#pragma once

// JSON replies and the one error shape of our servers:
//   {"error": {"code": "invalid-argument", "message": "...", ...details}}
// Routes hand expected failures back as values (Outcome.h); HttpError, which
// the router turns into the same reply, remains for the body readers below and
// the routes not yet moved to values.

#include "mureva/common/Http.h"
#include "mureva/common/Outcome.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mureva::common {

class HttpError : public std::runtime_error {
public:
    HttpError(int httpStatus, std::string errorCode, const std::string& message,
              nlohmann::ordered_json extra = nlohmann::ordered_json::object());
    explicit HttpError(const ErrorReply& refusal);

    int status;
    std::string code;
    nlohmann::ordered_json details; // further members of the "error" object
};

Response jsonResponse(const nlohmann::ordered_json& body, int status = 200);
Response errorResponse(const HttpError& error);
Response errorResponse(int status, std::string_view code, std::string_view message);

// The body as a JSON object, read by readJson (JsonReader.h); HttpError 400
// "invalid-json" when it refuses the text (a body nesting too deep adds
// "maxNesting"), "invalid-argument" when it is not an object.
nlohmann::ordered_json parseJsonObject(const Request& request);

// Typed member access for request bodies; HttpError 400 "invalid-argument"
// names the member when it is missing (required) or of the wrong type.
std::string requireString(const nlohmann::ordered_json& object, const std::string& key);
std::optional<std::string> optionalString(const nlohmann::ordered_json& object,
                                          const std::string& key);
const nlohmann::ordered_json& requireObject(const nlohmann::ordered_json& object,
                                            const std::string& key);

} // namespace mureva::common
