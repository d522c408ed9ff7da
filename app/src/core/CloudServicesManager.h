#pragma once

#include "platform/Routine.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <atomic>
#include <memory>

namespace Tavelo {

class AuthManager;
class CloudStorageManager;
class DocumentStoreManager;
class AnalyticsManager;
class RemoteConfigManager;
class CloudPlatform;

// Brings the hosted services up once the platform's client is known to work.
// The splash screen and the start-up routine wait for isInitialized(), which
// only this manager sets; the main thread reads it once per frame, so the
// flag is atomic.
//
// The check starts on the frame after creation, once the composition root has
// assigned the modules. A check that fails is tried again a few times with
// growing pauses; after the last one the modules are brought up all the same,
// so start-up goes on and each service reports its own failures.
class CloudServicesManager : public QObject {
    Q_OBJECT
public:
    static constexpr int DEPENDENCY_CHECK_ATTEMPTS = 4;
    static constexpr double FIRST_RETRY_DELAY_SECONDS = 0.5;

    // The first one becomes instance(); a second one removes itself.
    explicit CloudServicesManager(QObject* parent = nullptr);
    ~CloudServicesManager() override;

    // Null until one has been created.
    static CloudServicesManager* instance();

    // What the app starts with: the hosted platform's client for `baseUrl`,
    // every module, and the bootstrapper that owns them all (they go when it
    // goes) and brings them up on the next frame. Defined with the module
    // list at the top of the app (app/CloudServicesModules.cpp).
    static CloudServicesManager* StartWithModules(const QUrl& baseUrl);

    // The modules, assigned before the first frame; unassigned ones are skipped.
    QPointer<AuthManager> authManager;
    QPointer<CloudStorageManager> cloudStorageManager;
    QPointer<DocumentStoreManager> documentStoreManager;
    QPointer<AnalyticsManager> analyticsManager;
    QPointer<RemoteConfigManager> remoteConfigManager;

    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }
    // The last step of bringing the modules up; safe from any thread.
    void markInitialized() { m_initialized.store(true, std::memory_order_release); }

    // The last dependency status (0: available).
    int dependencyStatus() const { return m_dependencyStatus.load(std::memory_order_acquire); }

private:
    Routine CheckAndFixDependenciesAsync();
    void InitializeModules();

    static inline QPointer<CloudServicesManager> s_instance;
    std::unique_ptr<CloudPlatform> m_platform; // when StartWithModules made it
    std::atomic<bool> m_initialized{false};
    std::atomic<int> m_dependencyStatus{-1};
};

// The app's hosted services as start-up makes them: StartWithModules on the
// build's server address (CloudPlatform::defaultBaseUrl()).
void createCloudServices();

} // namespace Tavelo
