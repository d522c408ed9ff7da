#pragma once

#include "platform/WebRequest.h"

#include <QString>

namespace Tavelo {

// How much of a reply a log line or a diagnostic file holds: replies are
// logged in full up to this length, a longer one as its first
// LOGGED_REPLY_BYTES bytes and its size, so that a reply of megabytes of
// pictures (or a hostile one) never becomes a line of megabytes.
inline constexpr qsizetype LOGGED_REPLY_BYTES = 2048;

// The reply as a log line shows it: whole when short, else its beginning
// followed by "… (N bytes)".
QString replyForLog(const QByteArray& reply);

// A JSON text describing a failed web request for diagnosis: address,
// method, response code, error text and response body (as replyForLog gives
// it). Request headers are left out, so the ID token of "Authorization" never
// reaches a file or log.
QString describeFailedRequest(const WebRequest& request, const char* method);

} // namespace Tavelo
