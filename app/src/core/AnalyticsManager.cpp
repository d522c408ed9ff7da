/*
 * Writes usage events to the log and forwards them to the hosted analytics service. Both logging
 * methods write their line first and then call send(), so an event that send() drops still shows
 * in the log. Delivery is asynchronous, and its outcome arrives in a callback.
 */
#include "core/AnalyticsManager.h"

#include "core/SingleInstance.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/cloud/CloudPlatform.h"

namespace Tavelo {

AnalyticsManager::AnalyticsManager(QObject* parent)
    : QObject(parent) {
    claimSingleInstance(s_instance, this);
}

AnalyticsManager::~AnalyticsManager() = default;

AnalyticsManager* AnalyticsManager::instance() {
    return s_instance;
}

void AnalyticsManager::InitModule() {
    CloudPlatform::instance().analytics().setCollectionEnabled(true);
    m_initialized = true;
    Log::info(QStringLiteral("AnalyticsManager initialized"), Log::core());
}

void AnalyticsManager::send(const QString& name, std::optional<QString> itemId) {
    // Events logged before InitModule() are dropped here, not queued for later.
    if (!m_initialized || !CloudPlatform::exists())
        return;
    CloudPlatform::instance().analytics().logEvent(
        name, std::move(itemId), [name](CloudResult<CloudDone> sent) {
            if (sent.ok())
                return;
            const QString reason = sent.error().describe();
            // The warning is posted to the engine instead of being logged inside the callback.
            // Both lambdas hold copies of the strings and no `this`, so they don't depend on the
            // manager's lifetime.
            Engine::post([name, reason] {
                Log::warning(QStringLiteral("Analytics event ") + name +
                                 QStringLiteral(" not sent: ") + reason,
                             Log::core());
            });
        });
}

void AnalyticsManager::LogSimpleEvent(const QString& s) {
    Log::info(QStringLiteral("LogSimpleEvent ") + s, Log::core());
    send(s, std::nullopt);
}

void AnalyticsManager::LogNormalEvent(const QString& events, const QString& key,
                                      const QString& val) {
    Log::info(QStringLiteral("LogSimpleEvent ") + events + QStringLiteral(" key=") + key +
                  QStringLiteral(", val=") + val,
              Log::core());
    send(events, val);
}

} // namespace Tavelo
