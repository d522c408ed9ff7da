#pragma once

#include "accounts/AuthManager.h"
#include "community/CloudStorageManager.h"
#include "community/DocumentStoreManager.h"
#include "core/AnalyticsManager.h"
#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "platform/cloud/CloudPlatform.h"
#include "support/CloudServer.h"

#include <QList>
#include <memory>

namespace Tavelo::Testing {

// The service modules as the app brings them up, against a real cloud
// server (or an address where none answers), on the manual clock.
class ServicesFixture : public RuntimeFixture {
protected:
    ServicesFixture();
    ~ServicesFixture() override;

    // Creates the platform and the modules (all but those left out) and runs
    // frames until the bootstrapper and the first fetch are done.
    void bringUp(const QUrl& url, bool withAnalytics = true);
    void bringUp() { bringUp(server.url()); }
    // What a new run of the app on the same device does: modules and client
    // made anew over the same preferences and credential files.
    void restart();
    void tearDownModules();

    // Runs frames until `done` holds; false after the bound.
    bool waitFor(const std::function<bool()>& done, double limitSeconds = 20);
    // Waits for a task of a module; false when it did not complete in time.
    template <typename T>
    bool finish(const Task<T>& task) {
        return waitFor([task] { return task.isCompleted(); });
    }

    // Subscribes recorders to every event of the authentication manager.
    void recordAuthEvents();
    // Start a flow and wait for its success or failure event (recorded);
    // true on success.
    bool succeeds(const QList<UserData>& successes, const QStringList& failures,
                  const std::function<void()>& start);
    bool signInAsGuest();
    bool signInByEmail(const QString& email, const QString& password);
    bool registerUser(const QString& username, const QString& email, const QString& password);

    CloudServer server;
    Log::Capture log;
    std::unique_ptr<CloudPlatform> platform;
    QPointer<AuthManager> auth;
    QPointer<CloudStorageManager> storage;
    QPointer<DocumentStoreManager> documents;
    QPointer<AnalyticsManager> analytics;
    QPointer<RemoteConfigManager> remoteConfig;
    QPointer<CloudServicesManager> services;

    QList<UserData> loginSuccesses, registerSuccesses;
    QStringList loginFailures, registerFailures, deleteFailures;
    int logouts = 0, deletions = 0;

private:
    QUrl m_url;
};

} // namespace Tavelo::Testing
