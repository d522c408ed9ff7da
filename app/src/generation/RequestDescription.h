#pragma once

#include "platform/WebRequest.h"

#include <QString>

namespace Tavelo {

// A JSON text describing a failed web request for diagnosis: address,
// method, response code, error text and response body. Request headers are
// left out, so the ID token of "Authorization" never reaches a file or log.
QString describeFailedRequest(const WebRequest& request, const char* method);

} // namespace Tavelo
