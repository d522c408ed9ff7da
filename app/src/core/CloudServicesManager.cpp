/*
 * Checks the hosted platform's dependencies in a routine and then brings the modules up, whether
 * or not the platform answered. The constructor posts the start of that routine, and the last
 * status stays in m_dependencyStatus, where RemoteConfigManager looks to choose its number of
 * fetch attempts.
 */
#include "core/CloudServicesManager.h"

#include "core/SingleInstance.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Task.h"
#include "platform/cloud/CloudPlatform.h"

namespace Tavelo {

CloudServicesManager::CloudServicesManager(QObject* parent)
    : QObject(parent) {
    // The claim comes first, so a duplicate is already marked for removal and starts no second
    // check.
    if (!claimSingleInstance(s_instance, this) || !CloudPlatform::exists())
        return;
    QPointer<CloudServicesManager> self(this);
    // The manager may be gone when the posted function runs, hence the guarded pointer.
    Engine::post([self] {
        if (self)
            Engine::instance().startRoutine(self, self->CheckAndFixDependenciesAsync());
    });
}

CloudServicesManager* CloudServicesManager::instance() {
    return s_instance;
}

// The check completes on the service thread; only its status crosses over,
// and the modules come up here on the main thread, where they are used.
Routine CloudServicesManager::CheckAndFixDependenciesAsync() {
    double retryDelay = FIRST_RETRY_DELAY_SECONDS;
    for (int attempt = 1;; ++attempt) {
        Log::info(
            QStringLiteral("CloudServicesManager: checking the hosted platform's dependencies"),
            Log::core());
        // The callback holds a copy of this task that shares its state, so setting the result
        // there wakes the routine waiting below.
        Task<int> check;
        CloudPlatform::instance().checkDependencies(
            [check](CloudPlatform::DependencyStatus status) {
                check.setResult(static_cast<int>(status));
            });
        co_await check;
        const int status = check.result();
        // Stored before the loop can end, so modules brought up afterwards read the final status.
        m_dependencyStatus.store(status, std::memory_order_release);
        if (status == static_cast<int>(CloudPlatform::DependencyStatus::Available))
            break;
        Log::error(
            QStringLiteral("Not all dependencies of the hosted platform were resolved: ") +
                CloudPlatform::statusName(static_cast<CloudPlatform::DependencyStatus>(status)),
            Log::core());
        // Tested before the pause, so the last failure is not followed by a wait: four checks have
        // pauses of 0.5, 1 and 2 seconds between them.
        if (attempt == DEPENDENCY_CHECK_ATTEMPTS) {
            Log::warning(QStringLiteral("CloudServicesManager: the hosted platform did not answer "
                                        "after %1 checks; bringing the modules up without it")
                             .arg(DEPENDENCY_CHECK_ATTEMPTS),
                         Log::core());
            break;
        }
        co_await WaitSeconds{retryDelay};
        retryDelay *= 2;
    }
    InitializeModules();
}

} // namespace Tavelo
