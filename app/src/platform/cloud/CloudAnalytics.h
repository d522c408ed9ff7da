#pragma once

#include "platform/cloud/CloudAuth.h"

#include <QList>
#include <atomic>
#include <mutex>
#include <optional>

namespace Tavelo {

// The analytics service of the cloud server: named events with at most one
// string parameter (the item an event is about), one request per event,
// always on behalf of the signed-in user. Events logged while nobody is
// signed in wait (a bounded number of them) and go out once someone is.
class CloudAnalytics {
public:
    static constexpr int MAX_WAITING_EVENTS = 100;

    using Done = std::function<void(CloudResult<CloudDone>)>;

    CloudAnalytics(CloudHttp& http, CloudAuth& auth);
    ~CloudAnalytics();
    CloudAnalytics(const CloudAnalytics&) = delete;
    CloudAnalytics& operator=(const CloudAnalytics&) = delete;

    void setCollectionEnabled(bool enabled) { m_enabled = enabled; }
    bool collectionEnabled() const { return m_enabled; }

    // `done` (optional) runs on the service thread once the event was sent
    // or refused; events are dropped while collection is off.
    void logEvent(const QString& name, std::optional<QString> itemId, Done done = {});

private:
    struct Event {
        QString name;
        std::optional<QString> itemId;
        Done done;
    };

    void send(Event event);
    void sendWaiting();

    CloudHttp& m_http;
    CloudAuth& m_auth;
    std::atomic<bool> m_enabled{false};
    std::mutex m_mutex;
    QList<Event> m_waiting;
    int m_stateListener;
};

} // namespace Tavelo
