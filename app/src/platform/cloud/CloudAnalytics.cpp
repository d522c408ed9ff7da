/*
 * Sends each analytics event as its own request under the signed-in user's ID token. An event goes
 * from logEvent straight to send, or into m_waiting while nobody is signed in, and the auth state
 * listener empties that queue through sendWaiting. m_mutex guards the queue alone, and neither
 * callbacks nor requests run under it.
 */
#include "platform/cloud/CloudAnalytics.h"

#include "platform/cloud/CloudRoutes.h"

namespace Tavelo {

// m_stateListener is declared last and so initialised last: sendWaiting may run on another thread
// as soon as the listener is registered, and it needs m_mutex and m_waiting already built.
CloudAnalytics::CloudAnalytics(CloudHttp& http, CloudAuth& auth)
    : m_http(http)
    , m_auth(auth)
    , m_stateListener(auth.addStateListener([this] { sendWaiting(); })) {}

CloudAnalytics::~CloudAnalytics() {
    m_auth.removeStateListener(m_stateListener);
}

void CloudAnalytics::logEvent(const QString& name, std::optional<QString> itemId, Done done) {
    if (!done)
        done = [](CloudResult<CloudDone>) {};
    // Collection switched off is reported as success, not as an error.
    if (!m_enabled) {
        done(CloudDone{});
        return;
    }
    Event event{name, std::move(itemId), std::move(done)};
    if (!m_auth.currentUser()) {
        std::unique_lock lock(m_mutex);
        if (m_waiting.size() >= MAX_WAITING_EVENTS) {
            // Unlocked first, so that a callback which logs another event does not lock m_mutex
            // twice on one thread. With 100 events waiting, the 101st ends here.
            lock.unlock();
            event.done(CloudError{0, QStringLiteral("dropped"),
                                  QStringLiteral("Too many events wait for a signed-in user"),
                                  false});
            return;
        }
        m_waiting.append(std::move(event));
        return;
    }
    send(std::move(event));
}

void CloudAnalytics::sendWaiting() {
    if (!m_auth.currentUser())
        return;
    QList<Event> waiting;
    {
        std::lock_guard lock(m_mutex);
        waiting.swap(m_waiting);
    }
    for (Event& event : waiting)
        send(std::move(event));
}

void CloudAnalytics::send(Event event) {
    nlohmann::ordered_json body = {{"name", event.name.toStdString()}};
    if (event.itemId)
        body["parameter"] = event.itemId->toStdString();
    m_auth.getIdToken(false, [this, body = jsonBody(body),
                              done = std::move(event.done)](CloudResult<QString> token) {
        if (!token.ok()) {
            done(token.error());
            return;
        }
        sendJson(m_http,
                 CloudHttpRequest{"POST", CloudRoutes::ANALYTICS_EVENTS, body, token.value()},
                 [done](CloudResult<nlohmann::ordered_json> reply) {
                     if (reply.ok())
                         done(CloudDone{});
                     else
                         done(reply.error());
                 });
    });
}

} // namespace Tavelo
