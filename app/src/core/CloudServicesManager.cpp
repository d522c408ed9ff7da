#include "core/CloudServicesManager.h"

#include "core/SingleInstance.h"

namespace Tavelo {

CloudServicesManager::CloudServicesManager(QObject* parent)
    : QObject(parent) {
    claimSingleInstance(s_instance, this);
}

CloudServicesManager::~CloudServicesManager() = default;

CloudServicesManager* CloudServicesManager::instance() {
    return s_instance;
}

} // namespace Tavelo
