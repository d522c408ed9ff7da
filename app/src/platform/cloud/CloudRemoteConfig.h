#pragma once

#include "platform/cloud/CloudHttp.h"

#include <QDateTime>
#include <QMap>
#include <mutex>

namespace Tavelo {

// The remote configuration of the cloud server: a map of key to text. A fetch
// brings the server's values in; only `activate` makes them the values that
// `getValue` reads, so a running screen never sees them change under it.
class CloudRemoteConfig {
public:
    enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
    enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

    struct FetchInfo {
        LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
        FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
        QDateTime throttledEndTime; // UTC
        QDateTime fetchTime;        // UTC, of the last successful fetch
    };

    template <typename T>
    using Done = std::function<void(CloudResult<T>)>;

    explicit CloudRemoteConfig(CloudHttp& http)
        : _http(http) {}

    void setDefaults(const QMap<QString, QString>& defaults);
    // Asks the server unless the last successful fetch is younger than
    // `cacheLifetimeSeconds`; `done` runs on the service thread.
    void fetch(int cacheLifetimeSeconds, Done<CloudDone> done);
    // Makes the fetched values active; gives whether anything changed.
    void activate(Done<bool> done);
    // The active value, else the default, else "".
    QString getValue(const QString& key) const;
    // Every key with a value: the defaults overlaid by the active values.
    QMap<QString, QString> activeValues() const;
    FetchInfo info() const;

private:
    void finishFetch(const CloudResult<CloudHttpReply>& reply, const Done<CloudDone>& done);

    CloudHttp& _http;
    mutable std::mutex _mutex;
    QMap<QString, QString> _defaults;
    QMap<QString, QString> _fetched;
    QMap<QString, QString> _active;
    bool _hasFetched = false;
    QByteArray _etag;
    FetchInfo _info;
};

} // namespace Tavelo
