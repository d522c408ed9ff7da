/*
 * Fetches configuration values, keeps them apart until activation and answers lookups. fetch()
 * decides from the cache age and the throttle whether to ask the server, and finishFetch() stores
 * the answer in m_fetched on the service thread. activate() copies that to m_active, which
 * getValue() reads before m_defaults. m_mutex guards the maps, the ETag and m_info, because
 * callers and the service thread both use them.
 */
#include "platform/cloud/CloudRemoteConfig.h"

#include "platform/Dates.h"
#include "platform/cloud/CloudJson.h"
#include "platform/cloud/CloudRoutes.h"

#include <nlohmann/json.hpp>

namespace Tavelo {

namespace {

using nlohmann::ordered_json;

// The reply {"values":{"key":"text",...}}; values that are not texts are
// kept in their JSON form.
std::optional<QMap<QString, QString>> valuesFrom(const QByteArray& body) {
    const auto read = readReplyJson(body);
    if (!read)
        return std::nullopt;
    const ordered_json& reply = *read;
    if (!reply.is_object() || !reply.contains("values") || !reply["values"].is_object())
        return std::nullopt;
    QMap<QString, QString> values;
    // {"limit":5,"name":"a"} gives "5" and "a", the text without its JSON quotes.
    for (const auto& [key, value] : reply["values"].items()) {
        values.insert(
            QString::fromStdString(key),
            QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump()));
    }
    return values;
}

} // namespace

void CloudRemoteConfig::setDefaults(const QMap<QString, QString>& defaults) {
    std::lock_guard lock(m_mutex);
    m_defaults = defaults;
}

void CloudRemoteConfig::fetch(int cacheLifetimeSeconds, Done<CloudDone> done) {
    CloudHttpRequest request{"GET", CloudRoutes::CONFIG};
    {
        std::lock_guard lock(m_mutex);
        const QDateTime now = Dates::utcNow();
        // With a lifetime of 3600 and a success 600 seconds ago, the call ends here without a
        // request; a lifetime of 0 asks the server again. After a failed fetch the status is no
        // longer Success, so the stored values do not count as fresh, however recent.
        if (m_hasFetched && m_info.lastFetchStatus == LastFetchStatus::Success &&
            m_info.fetchTime.secsTo(now) < cacheLifetimeSeconds) {
            done(CloudDone{});
            return;
        }
        if (m_info.throttledEndTime.isValid() && now < m_info.throttledEndTime) {
            m_info.lastFetchStatus = LastFetchStatus::Failure;
            m_info.lastFetchFailureReason = FetchFailureReason::Throttled;
            done(CloudError{429, QStringLiteral("throttled"),
                            QStringLiteral("Remote configuration fetches are throttled"), false});
            return;
        }
        // Sent only once values are held, so a 304 always has something in m_fetched to refer to.
        if (m_hasFetched && !m_etag.isEmpty())
            request.headers.append({"If-None-Match", m_etag});
        m_info.lastFetchStatus = LastFetchStatus::Pending;
    }
    // The lock is released by now: for an insecure base URL send() calls back at once on this
    // thread, and finishFetch() takes m_mutex itself.
    m_http.send(std::move(request),
                [this, done = std::move(done)](auto reply) { finishFetch(reply, done); });
}

void CloudRemoteConfig::finishFetch(const CloudResult<CloudHttpReply>& reply,
                                    const Done<CloudDone>& done) {
    std::unique_lock lock(m_mutex);
    // Releases the lock before calling back, so `done` may use this object again. Callers must
    // return straight after it, as the state is no longer guarded.
    auto fail = [&](FetchFailureReason reason, CloudError error) {
        m_info.lastFetchStatus = LastFetchStatus::Failure;
        m_info.lastFetchFailureReason = reason;
        lock.unlock();
        done(std::move(error));
    };
    if (!reply.ok()) {
        fail(FetchFailureReason::Error, reply.error());
        return;
    }
    const CloudHttpReply& r = reply.value();
    if (r.status == 429) {
        // "120" blocks fetches for two minutes and a missing header for 60 seconds. Text that is
        // not a whole number converts to 0, which qMax raises to 1.
        const int retryAfter = r.headers.value("retry-after", "60").toInt();
        m_info.throttledEndTime = Dates::utcNow().addSecs(qMax(retryAfter, 1));
        fail(FetchFailureReason::Throttled,
             CloudError{429, QStringLiteral("throttled"),
                        QStringLiteral("Remote configuration fetches are throttled"), false});
        return;
    }
    // 304: the server's values are still those fetched last.
    if (r.status == 200) {
        // Parsed into a local first, so a malformed reply leaves the earlier values and their ETag
        // in place.
        auto values = valuesFrom(r.body);
        if (!values) {
            fail(FetchFailureReason::Error,
                 CloudError{0, QStringLiteral("bad-reply"),
                            QStringLiteral("The remote configuration reply is malformed"), false});
            return;
        }
        m_fetched = std::move(*values);
        // Replaced together with the values it describes; if the header is missing it becomes
        // empty and the next fetch is unconditional.
        m_etag = r.headers.value("etag");
    } else if (r.status != 304) {
        fail(FetchFailureReason::Error,
             CloudError{0, QStringLiteral("http-%1").arg(r.status),
                        QStringLiteral("The remote configuration fetch got HTTP %1").arg(r.status),
                        false});
        return;
    }
    // Reached by 200 and 304 alike, so an unchanged answer also restarts the cache lifetime.
    m_hasFetched = true;
    m_info.lastFetchStatus = LastFetchStatus::Success;
    m_info.fetchTime = Dates::utcNow();
    lock.unlock();
    done(CloudDone{});
}

void CloudRemoteConfig::activate(Done<bool> done) {
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        // Compared before the copy. Activating twice without new values gives false the second
        // time, and before any successful fetch the active values stay as they are.
        changed = m_hasFetched && m_fetched != m_active;
        if (m_hasFetched)
            m_active = m_fetched;
    }
    done(changed);
}

QString CloudRemoteConfig::getValue(const QString& key) const {
    std::lock_guard lock(m_mutex);
    // An active value wins even when it is an empty text; a key unknown to both maps gives an
    // empty string.
    if (auto it = m_active.find(key); it != m_active.end())
        return *it;
    return m_defaults.value(key);
}

QMap<QString, QString> CloudRemoteConfig::activeValues() const {
    std::lock_guard lock(m_mutex);
    QMap<QString, QString> values = m_defaults;
    // Inserting a map overwrites keys already there, so active values replace defaults of the same
    // key.
    values.insert(m_active);
    return values;
}

CloudRemoteConfig::FetchInfo CloudRemoteConfig::info() const {
    std::lock_guard lock(m_mutex);
    return m_info;
}

} // namespace Tavelo
