#pragma once

// JSON replies and the one error shape of our servers:
//   {"error": {"code": "invalid-argument", "message": "...", ...details}}
// A client's mistake, a malformed body included, is handed back as a refusal
// (Outcome.h) and becomes that reply.

#include "mureva/common/Http.h"
#include "mureva/common/Outcome.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mureva::common {

Response jsonResponse(const nlohmann::ordered_json& body, int status = 200);
Response errorResponse(int status, std::string_view code, std::string_view message);

// The body as a JSON object, read by readJson (JsonReader.h); refused with 400
// "invalid-json" when readJson refuses the text (a body nesting too deep adds
// "maxNesting"), "invalid-argument" when it is not an object.
Outcome<nlohmann::ordered_json> parseJsonObject(const Request& request);

// Typed member access for request bodies; a missing (required) member or one
// of the wrong type is refused with 400 "invalid-argument" naming it. A null
// member counts as missing.
Outcome<std::string> requireString(const nlohmann::ordered_json& object, const std::string& key);
Outcome<std::optional<std::string>> optionalString(const nlohmann::ordered_json& object,
                                                   const std::string& key);
Outcome<std::reference_wrapper<const nlohmann::ordered_json>>
requireObject(const nlohmann::ordered_json& object, const std::string& key);

} // namespace mureva::common
