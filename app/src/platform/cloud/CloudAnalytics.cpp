#include "platform/cloud/CloudAnalytics.h"

#include "platform/cloud/CloudRoutes.h"

namespace Tavelo {

void CloudAnalytics::logEvent(const QString& name,
                              std::optional<std::pair<QString, QString>> parameter,
                              std::function<void(CloudResult<CloudDone>)> done) {
    if (!done)
        done = [](CloudResult<CloudDone>) {};
    if (!_enabled) {
        done(CloudDone{});
        return;
    }
    nlohmann::ordered_json event = {{"name", name.toStdString()},
                                    {"params", nlohmann::ordered_json::object()}};
    if (parameter)
        event["params"][parameter->first.toStdString()] = parameter->second.toStdString();
    auto send = [this, body = jsonBody(event), done](const QString& token) {
        sendJson(_http, CloudHttpRequest{"POST", CloudRoutes::ANALYTICS_EVENTS, body, token},
                 [done](CloudResult<nlohmann::ordered_json> reply) {
                     if (reply.ok())
                         done(CloudDone{});
                     else
                         done(reply.error());
                 });
    };
    if (!_auth.currentUser()) {
        send({});
        return;
    }
    // Events of a signed-in user carry their uid through the token; an event
    // whose token cannot be had is still sent, without it.
    _auth.getIdToken(false, [send](CloudResult<QString> token) {
        send(token.ok() ? token.value() : QString());
    });
}

} // namespace Tavelo
