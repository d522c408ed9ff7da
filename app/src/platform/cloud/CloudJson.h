#pragma once

#include "platform/cloud/CloudHttp.h"

#include <nlohmann/json.hpp>

namespace Tavelo {

using CloudJsonDone = std::function<void(CloudResult<nlohmann::ordered_json>)>;

// Sends a request and reads the reply as JSON: a 2xx reply gives its body
// (null for an empty body), any other status the service's error, and a
// reply that is not JSON a "bad-reply" error.
void sendJson(CloudHttp& http, CloudHttpRequest request, CloudJsonDone done);

// A reply body read as JSON: none when it is not JSON or nests deeper than
// the app's JSON readers take (MAX_JSON_NESTING, checked before the parser
// runs, with a log line), so a hostile reply never makes a value whose
// copies recurse without bound.
std::optional<nlohmann::ordered_json> readReplyJson(const QByteArray& body);

// The request body for a JSON value.
QByteArray jsonBody(const nlohmann::ordered_json& value);

// A string field of a reply object, or empty.
QString jsonString(const nlohmann::ordered_json& object, const char* key);

} // namespace Tavelo
