#include "core/AnalyticsManager.h"

#include "core/SingleInstance.h"
#include "platform/Log.h"

namespace Tavelo {

AnalyticsManager::AnalyticsManager(QObject* parent)
    : QObject(parent) {
    claimSingleInstance(s_instance, this);
}

AnalyticsManager::~AnalyticsManager() = default;

AnalyticsManager* AnalyticsManager::instance() {
    return s_instance;
}

void AnalyticsManager::LogSimpleEvent(const QString& s) {
    Log::info(QStringLiteral("LogSimpleEvent ") + s, Log::core());
}

void AnalyticsManager::LogNormalEvent(const QString& events, const QString& key,
                                      const QString& val) {
    Log::info(QStringLiteral("LogSimpleEvent ") + events + QStringLiteral(" key=") + key +
                  QStringLiteral(", val=") + val,
              Log::core());
}

} // namespace Tavelo
