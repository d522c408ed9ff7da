#pragma once

#include "platform/cloud/CloudAuth.h"

#include <atomic>
#include <optional>

namespace Tavelo {

// The analytics service of the cloud server: named events with at most one
// string parameter, sent one request per event, with the signed-in user's
// token when there is one.
class CloudAnalytics {
public:
    // The service's standard parameter naming the item an event is about.
    static constexpr char PARAMETER_ITEM_ID[] = "item_id";

    CloudAnalytics(CloudHttp& http, CloudAuth& auth)
        : _http(http)
        , _auth(auth) {}

    void setCollectionEnabled(bool enabled) { _enabled = enabled; }
    bool collectionEnabled() const { return _enabled; }

    // `done` (optional) runs on the service thread; events are dropped while
    // collection is off.
    void logEvent(const QString& name, std::optional<std::pair<QString, QString>> parameter,
                  std::function<void(CloudResult<CloudDone>)> done = {});

private:
    CloudHttp& _http;
    CloudAuth& _auth;
    std::atomic<bool> _enabled{false};
};

} // namespace Tavelo
