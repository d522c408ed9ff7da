/*
 * Turns replies and failed requests into text of bounded length for diagnosis.
 */
#include "generation/RequestDescription.h"

#include "generation/JsonFields.h"

namespace Tavelo {

QString replyForLog(const QByteArray& reply) {
    if (reply.size() <= LOGGED_REPLY_BYTES)
        return QString::fromUtf8(reply);
    // A reply of 2049 bytes shows 2048 of them and "(2049 bytes)". The cut counts bytes, so it may
    // split a character, which fromUtf8 then shows as a replacement character.
    return QString::fromUtf8(reply.first(LOGGED_REPLY_BYTES)) +
           QStringLiteral("… (%1 bytes)").arg(reply.size());
}

QString describeFailedRequest(const WebRequest& request, const char* method) {
    return QString::fromStdString(
        dumpJson(JsonFields::ObjectWriter(5)
                     .add("url", request.url().toString().toStdString())
                     .add("method", method)
                     .add("responseCode", request.responseCode())
                     .add("error", request.error().toStdString())
                     .add("text", replyForLog(request.bytes()).toStdString())
                     .take()));
}

} // namespace Tavelo
