#include "accounts/AuthManager.h"
#include "community/CloudStorageManager.h"
#include "community/DocumentStoreManager.h"
#include "core/AnalyticsManager.h"
#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "platform/Log.h"
#include "platform/cloud/CloudPlatform.h"

// Which modules the hosted services consist of is decided here, at the top of
// the app, so that the bootstrapper in core/ never includes the subsystems
// that sit above it.

namespace Tavelo {

CloudServicesManager::~CloudServicesManager() {
    if (!m_platform)
        return;
    // The modules StartWithModules made use the platform's clients up to
    // their end, so they go first.
    const std::initializer_list<QObject*> modules = {
        remoteConfigManager.data(), analyticsManager.data(), documentStoreManager.data(),
        cloudStorageManager.data(), authManager.data()};
    for (QObject* module : modules)
        delete module;
}

CloudServicesManager* CloudServicesManager::StartWithModules(const QUrl& baseUrl) {
    auto platform = std::make_unique<CloudPlatform>(baseUrl);
    auto* services = new CloudServicesManager;
    services->m_platform = std::move(platform);
    services->authManager = new AuthManager;
    services->cloudStorageManager = new CloudStorageManager;
    services->documentStoreManager = new DocumentStoreManager;
    services->analyticsManager = new AnalyticsManager;
    services->remoteConfigManager = new RemoteConfigManager;
    return services;
}

void createCloudServices() {
    CloudServicesManager::StartWithModules(CloudPlatform::defaultBaseUrl());
}

void CloudServicesManager::InitializeModules() {
    Log::info(QStringLiteral("CloudServicesManager: initializing modules"), Log::core());
    const std::initializer_list<ICloudServiceModule*> modules = {
        authManager.data(), cloudStorageManager.data(), documentStoreManager.data(),
        analyticsManager.data(), remoteConfigManager.data()};
    for (ICloudServiceModule* module : modules) {
        if (module)
            module->InitModule();
    }
    markInitialized();
}

} // namespace Tavelo
