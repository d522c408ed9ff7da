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
        : m_http(http) {}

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

    CloudHttp& m_http;
    mutable std::mutex m_mutex;
    QMap<QString, QString> m_defaults;
    QMap<QString, QString> m_fetched;
    QMap<QString, QString> m_active;
    bool m_hasFetched = false;
    QByteArray m_etag;
    FetchInfo m_info;
};

} // namespace Tavelo
