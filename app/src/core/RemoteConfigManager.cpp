#include "core/RemoteConfigManager.h"

#include "core/SingleInstance.h"

namespace Tavelo {

RemoteConfigManager::RemoteConfigManager(QObject* parent)
    : QObject(parent) {
    claimSingleInstance(s_instance, this);
}

RemoteConfigManager::~RemoteConfigManager() = default;

RemoteConfigManager* RemoteConfigManager::instance() {
    return s_instance;
}

void RemoteConfigManager::applyFetchedValues(QHash<QString, QString> values) {
    m_values = std::move(values);
    m_remoteFetched = true;
}

QString RemoteConfigManager::GetValueStr(const QString& key) {
    if (key.isNull() || !s_instance)
        return QStringLiteral("");
    return s_instance->m_values.value(key, QStringLiteral(""));
}

} // namespace Tavelo
