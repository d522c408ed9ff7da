/*
 * Turns HTTP replies into JSON values or errors for the service clients. sendJson() sends through
 * CloudHttp, parses the body with readReplyJson() and only then looks at the status, so that an
 * error body can supply the details of the CloudError. jsonString() is the lenient field reader
 * used here and by the clients.
 */
#include "platform/cloud/CloudJson.h"

#include "platform/Json.h"
#include "platform/Log.h"

namespace Tavelo {

namespace {

using nlohmann::ordered_json;

CloudError badReply(int status) {
    return CloudError{
        0, QStringLiteral("bad-reply"),
        QStringLiteral("The cloud server sent a reply that is not JSON (HTTP %1)").arg(status),
        false};
}

// Error replies carry {"error":{"code":"wrong-password","message":"...",
// "number":12}}: the text code is the kind, the number the service's code.
CloudError serviceError(int status, const ordered_json& body) {
    // Starts from a fallback that each usable field below overrides on its own: a 503 with no body
    // stays kind "http-503" with code 0, and one carrying only a message keeps that kind.
    CloudError error{0, QStringLiteral("http-%1").arg(status),
                     QStringLiteral("The cloud server answered HTTP %1").arg(status), false};
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object())
        return error;
    const ordered_json& detail = body["error"];
    if (auto number = detail.find("number"); number != detail.end() && number->is_number_integer())
        error.code = number->get<int>();
    if (QString kind = jsonString(detail, "code"); !kind.isEmpty())
        error.kind = kind;
    if (QString message = jsonString(detail, "message"); !message.isEmpty())
        error.message = message;
    return error;
}

} // namespace

std::optional<ordered_json> readReplyJson(const QByteArray& body) {
    // A view into the body without a copy, valid only as long as `body` is.
    const std::string_view text(body.constData(), std::size_t(body.size()));
    if (nestsTooDeep(text)) {
        Log::error(QStringLiteral("The cloud server's reply (%1 bytes) nests deeper than %2 "
                                  "levels and is refused")
                       .arg(body.size())
                       .arg(MAX_JSON_NESTING),
                   Log::http());
        return std::nullopt;
    }
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value
    // instead of being thrown.
    ordered_json value = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Gives compact JSON; dump() throws when a string in the value is not valid UTF-8.
QByteArray jsonBody(const ordered_json& value) {
    return QByteArray::fromStdString(value.dump());
}

// Never throws on an unexpected shape, but a caller cannot tell a missing field from an empty
// text.
QString jsonString(const ordered_json& object, const char* key) {
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

void sendJson(CloudHttp& http, CloudHttpRequest request, CloudJsonDone done) {
    http.send(std::move(request), [done = std::move(done)](CloudResult<CloudHttpReply> reply) {
        if (!reply.ok()) {
            done(reply.error());
            return;
        }
        const CloudHttpReply& r = reply.value();
        ordered_json body;
        // An empty or blank body is not parsed and leaves `body` null; the parser would reject it
        // and turn a bare 204 into an error.
        if (!r.body.trimmed().isEmpty()) {
            auto read = readReplyJson(r.body);
            if (!read) {
                // This comes before the status check: an HTML page sent with a 502 ends as
                // "bad-reply", its status kept only in the message.
                done(badReply(r.status));
                return;
            }
            body = std::move(*read);
        }
        if (r.status < 200 || r.status >= 300) {
            done(serviceError(r.status, body));
            return;
        }
        done(std::move(body));
    });
}

} // namespace Tavelo
