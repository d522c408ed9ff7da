/*
 * Brings the service modules up against a server address, takes them down again, and turns the
 * events of the authentication manager into results a test can wait for. bringUp() makes the
 * platform client first, then the modules, hands them to CloudServicesManager and runs frames
 * until they are ready. restart() tears down and builds again over the same data folder. The
 * sign-in helpers count entries in the lists that recordAuthEvents() fills, so that has to be
 * called before them.
 */
#include "support/ServicesFixture.h"

#include "accounts/CredentialStore.h"

#include <QCoreApplication>

namespace Tavelo::Testing {

ServicesFixture::ServicesFixture() {
    qputenv("MUREVA_CREDENTIALS", "file");
}

ServicesFixture::~ServicesFixture() {
    // Done here because the frames it runs need the server member and the engine of the base
    // class, which are still alive at this point.
    tearDownModules();
}

void ServicesFixture::tearDownModules() {
    // A request still under way when its module goes is never counted as
    // finished, and the manual clock would stand still for the next test
    // (the remote configuration keeps fetching while the server is away).
    waitFor([] { return Engine::pendingOperations() == 0; });
    // These events are static and would outlive the modules and this fixture, which the recorders
    // capture as `this`. After a restart() deletions are recorded again only once
    // recordAuthEvents() has been called anew.
    AuthManager::ClearAllListener();
    AuthManager::onDeleteSuccess.clear();
    AuthManager::onDeleteFail.clear();
    // The reverse of the order of creation: `services` holds pointers to the others and goes
    // first. Deleting a module sets its QPointer to null, so a second teardown, or one without
    // analytics, deletes nothing twice.
    for (QObject* module : std::initializer_list<QObject*>{services, remoteConfig, analytics,
                                                           documents, storage, auth})
        delete module;
    platform.reset();
    // Objects given to deleteLater() go now, not in the middle of whatever runs events next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ServicesFixture::bringUp(const QUrl& url, bool withAnalytics) {
    m_url = url;
    platform = std::make_unique<CloudPlatform>(url);
    auth = new AuthManager;
    // The folder is the same at each bringUp(), so after restart() the new AuthManager opens the
    // same credential file.
    auth->setCredentialStore(CredentialStore::openEncryptedFile(dataDir.path()));
    storage = new CloudStorageManager;
    documents = new DocumentStoreManager;
    if (withAnalytics)
        analytics = new AnalyticsManager;
    remoteConfig = new RemoteConfigManager;
    services = new CloudServicesManager;
    services->authManager = auth;
    services->cloudStorageManager = storage;
    services->documentStoreManager = documents;
    services->analyticsManager = analytics;
    services->remoteConfigManager = remoteConfig;
    // A failed ASSERT leaves only this method; the test body goes on unless it checks for the
    // fatal failure itself.
    ASSERT_TRUE(
        waitFor([this] { return services->isInitialized() && remoteConfig->remoteFetched(); }, 60));
}

void ServicesFixture::restart() {
    tearDownModules();
    reopenPreferences();
    loginSuccesses.clear();
    loginFailures.clear();
    bringUp(m_url);
}

bool ServicesFixture::waitFor(const std::function<bool()>& done, double limitSeconds) {
    return engine->runUntil(done, limitSeconds);
}

void ServicesFixture::recordAuthEvents() {
    AuthManager::onLoginSuccess.subscribe([this](const UserData& u) { loginSuccesses.append(u); });
    AuthManager::onLoginFail.subscribe([this](const QString& e) { loginFailures.append(e); });
    AuthManager::onRegisterSuccess.subscribe(
        [this](const UserData& u) { registerSuccesses.append(u); });
    AuthManager::onRegisterFail.subscribe([this](const QString& e) { registerFailures.append(e); });
    AuthManager::onLogout.subscribe([this] { ++logouts; });
    AuthManager::onDeleteSuccess.subscribe([this] { ++deletions; });
    AuthManager::onDeleteFail.subscribe([this](const QString& e) { deleteFailures.append(e); });
}

bool ServicesFixture::succeeds(const QList<UserData>& successes, const QStringList& failures,
                               const std::function<void()>& start) {
    // The lists keep the entries of earlier flows, so only growth counts: with two successes
    // recorded, a third makes this true. The counts are taken before start(), as the event may
    // come while it runs. A failure event and a timeout both give false.
    const auto successCount = successes.size();
    const auto failureCount = failures.size();
    start();
    waitFor([&] { return successes.size() > successCount || failures.size() > failureCount; });
    return successes.size() > successCount;
}

bool ServicesFixture::signInAsGuest() {
    return succeeds(loginSuccesses, loginFailures, [this] { auth->OnGuestLogin(); });
}

bool ServicesFixture::signInByEmail(const QString& email, const QString& password) {
    return succeeds(loginSuccesses, loginFailures, [&] { auth->OnEmailLogin(email, password); });
}

bool ServicesFixture::registerUser(const QString& username, const QString& email,
                                   const QString& password) {
    return succeeds(registerSuccesses, registerFailures,
                    [&] { auth->OnEmailRegister(username, email, password, password); });
}

} // namespace Tavelo::Testing
