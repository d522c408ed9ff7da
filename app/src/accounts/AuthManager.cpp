/*
 * Tracks who is signed in to the cloud service and keeps what the next start needs to resume.
 * InitModule puts a stored session back first and then registers callbacks, which post their work
 * to the engine, where the session is saved and changes of user are turned into events. The ID
 * token takes another path: the service's thread writes it into a shared slot under a mutex, and
 * idToken() reads it there. Passwords and the session go to the credential store, while
 * preferences hold the login provider and a last-login record without its password.
 */
#include "accounts/AuthManager.h"

#include "accounts/CredentialStore.h"
#include "core/SingleInstance.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/cloud/CloudPlatform.h"

#include <mutex>

namespace Tavelo {

namespace {

const QString KEY_LOGIN_PROVIDER = QStringLiteral("loginProvider");
const QString KEY_LAST_LOGIN_DATA = QStringLiteral("lastLoginData");
// Credential-store accounts: the service session, and passwords by e-mail.
const QString SESSION_ACCOUNT = QStringLiteral("session");

// The prefix keeps these entries apart from the session entry in the same store and gives each
// e-mail its own.
QString passwordAccount(const QString& email) {
    return QStringLiteral("password:") + email;
}

} // namespace

// Written by the service's thread when a fetch ends, read by the main thread.
struct AuthManager::TokenSlot {
    mutable std::mutex mutex;
    // Empty before the first fetch, while a refresh is running and after one that failed.
    std::optional<QString> token;
};

// The slot is shared rather than owned outright, because a fetch still running when the manager is
// destroyed holds its own reference and can write to it.
AuthManager::AuthManager(QObject* parent)
    : QObject(parent)
    , m_token(std::make_shared<TokenSlot>()) {
    claimSingleInstance(s_instance, this);
}

AuthManager::~AuthManager() {
    // Null unless InitModule has run, in which case nothing was registered that would have to be
    // withdrawn.
    if (auth) {
        auth->removeStateListener(m_stateListener);
        auth->setSessionKeeper({});
    }
}

AuthManager* AuthManager::instance() {
    return s_instance;
}

// Takes ownership. Set before the first call of credentials(), it prevents the default store from
// being opened.
void AuthManager::setCredentialStore(std::unique_ptr<CredentialStore> store) {
    m_credentials = std::move(store);
}

// Opens the store on first use, so the data folder's path must be settled by then.
CredentialStore& AuthManager::credentials() {
    if (!m_credentials) {
        m_credentials = CredentialStore::open(DataFolder::path());
        Log::info(QStringLiteral("AuthManager: secrets kept by the ") + m_credentials->kind() +
                      QStringLiteral(" store"),
                  Log::accounts());
    }
    return *m_credentials;
}

void AuthManager::InitModule() {
    auth = &CloudPlatform::instance().auth();
    // Restoring comes before the listener is attached, so the explicit AuthStateChanged() below is
    // what picks up the restored user.
    restoreSession();
    // Posted work can run after the manager is gone; the pointer is then null and the work is
    // dropped.
    QPointer<AuthManager> self(this);
    auth->setSessionKeeper([self](const std::optional<CloudSession>& session) {
        Engine::post([self, session] {
            if (self)
                self->keepSession(session);
        });
    });
    m_stateListener = auth->addStateListener([self] {
        Engine::post([self] {
            if (self)
                self->AuthStateChanged();
        });
    });
    AuthStateChanged();
    m_initialized = true;
    Log::info(QStringLiteral("AuthManager initialized"), Log::accounts());
}

// A record needs both uid and refreshToken; without either, or with unreadable JSON, nothing is
// restored. Missing e-mail, name or anonymous flag fall back to empty and false.
void AuthManager::restoreSession() {
    const auto stored = credentials().lookup(SESSION_ACCOUNT);
    if (!stored)
        return;
    const auto record = parseJson(stored->toStdString());
    std::string uid, email, displayName, refreshToken;
    bool anonymous = false;
    if (!record || !readJson(*record, "uid", uid) ||
        !readJson(*record, "refreshToken", refreshToken))
        return;
    readJson(*record, "email", email);
    readJson(*record, "displayName", displayName);
    readJson(*record, "anonymous", anonymous);
    auth->restoreSession(
        CloudSession{CloudUser{QString::fromStdString(uid), QString::fromStdString(email),
                               QString::fromStdString(displayName), anonymous},
                     QString::fromStdString(refreshToken)});
}

// No session means the stored one is removed, so the next start cannot resume it. A failed write
// is only logged, and the current sign-in goes on.
void AuthManager::keepSession(const std::optional<CloudSession>& session) {
    if (!session) {
        credentials().remove(SESSION_ACCOUNT);
        return;
    }
    const Json record = {{"uid", session->user.uid.toStdString()},
                         {"email", session->user.email.toStdString()},
                         {"displayName", session->user.displayName.toStdString()},
                         {"anonymous", session->user.anonymous},
                         {"refreshToken", session->refreshToken.toStdString()}};
    if (!credentials().store(SESSION_ACCOUNT, QString::fromStdString(dumpJson(record))))
        Log::warning(
            QStringLiteral("AuthManager: the session could not be kept for the next start"),
            Log::accounts());
}

// Repeated notices about the same user end early. Only a change from a user to none raises events;
// a sign-in just updates the field.
void AuthManager::AuthStateChanged() {
    const CloudUserPtr current = auth->currentUser();
    if (current == user)
        return;
    if (!current && user) {
        Log::info(QStringLiteral("Signed out ") + user->uid, Log::accounts());
        onSignedOut.raise();
        // During an account deletion the logout event is held back and merely noted in a flag,
        // while onSignedOut is raised in both cases.
        if (m_deleting)
            m_logoutAfterDeletion = true;
        else
            onLogout.raise();
    }
    // Assigned last, so listeners of the events above still find the departing user here.
    user = current;
}

AuthManager::LOGIN_PROVIDER AuthManager::loginProvider() const {
    // Only a stored 1 reads as guest; a missing key or any other number reads as e-mail.
    return PreferenceStore::instance().getInt(KEY_LOGIN_PROVIDER, 0) == 1 ? LOGIN_PROVIDER::GUEST
                                                                          : LOGIN_PROVIDER::EMAIL;
}

void AuthManager::setLoginProvider(LOGIN_PROVIDER provider) {
    PreferenceStore::instance().setInt(KEY_LOGIN_PROVIDER, static_cast<int>(provider));
    PreferenceStore::instance().save();
}

std::optional<LoginData> AuthManager::lastLoginData() const {
    const PreferenceStore& store = PreferenceStore::instance();
    if (!store.hasKey(KEY_LAST_LOGIN_DATA))
        return std::nullopt;
    return LoginData::fromJsonText(store.getString(KEY_LAST_LOGIN_DATA));
}

// The password goes to the credential store; the stored record never holds
// it. Without a record, the record and the password filed for its e-mail go.
void AuthManager::setLastLoginData(const std::optional<LoginData>& record) {
    PreferenceStore& store = PreferenceStore::instance();
    if (!record) {
        // The old record must be read before its key is deleted, since its e-mail names the
        // password entry to remove.
        if (const auto previous = lastLoginData(); previous && !previous->email.isEmpty())
            credentials().remove(passwordAccount(previous->email));
        store.deleteKey(KEY_LAST_LOGIN_DATA);
        store.save();
        return;
    }
    LoginData stored = *record;
    // An empty password leaves one filed earlier for this e-mail untouched.
    if (!stored.password.isEmpty()) {
        if (!credentials().store(passwordAccount(stored.email), stored.password))
            Log::warning(QStringLiteral("AuthManager: the password could not be kept protected; "
                                        "the next start resumes by session only"),
                         Log::accounts());
        // Cleared even when the credential store refused it, so the password does not reach the
        // preferences in either case. Only the copy changes; the caller's record keeps it.
        stored.password.clear();
    }
    store.setString(KEY_LAST_LOGIN_DATA, stored.toJsonText());
    store.save();
}

// A password in the record itself wins over the filed one; with neither, the result is an empty
// string.
QString AuthManager::storedPassword(const LoginData& record) {
    if (!record.password.isEmpty())
        return record.password;
    return credentials().lookup(passwordAccount(record.email)).value_or(QString());
}

// Subscribers of onSignedOut are not dropped here and stay subscribed.
void AuthManager::ClearAllListener() {
    onRegisterSuccess.clear();
    onRegisterFail.clear();
    onLoginSuccess.clear();
    onLoginFail.clear();
    onLogout.clear();
}

std::optional<QString> AuthManager::idToken() const {
    std::lock_guard lock(m_token->mutex);
    return m_token->token;
}

void AuthManager::RefreshIdToken() {
    Engine::instance().startRoutine(this, RefreshIdTokenRoutine());
}

Routine AuthManager::RefreshIdTokenRoutine() {
    {
        std::lock_guard lock(m_token->mutex);
        // Dropping the old token at once lets a caller waiting on idToken() tell the new one from
        // the one it replaces.
        m_token->token.reset();
    }
    co_await WaitSeconds{0.1};
    if (!auth) {
        Log::error(QStringLiteral("AuthManager: no ID token, the module is not initialised"),
                   Log::accounts());
        co_return;
    }
    // Only the token slot is touched on the service's thread.
    Engine::beginOperation();
    // The callback captures the slot and not the manager, so it does not depend on the manager's
    // lifetime. Both outcomes must call endOperation() exactly once to match beginOperation()
    // above.
    auth->getIdToken(false, [slot = m_token](CloudResult<QString> token) {
        if (token.ok()) {
            {
                std::lock_guard lock(slot->mutex);
                // Stored before the operation is ended, so code that waits for the end finds the
                // token in place.
                slot->token = token.value();
            }
            Engine::endOperation();
            return;
        }
        const QString reason = token.error().describe();
        Engine::post([reason] {
            Log::error(QStringLiteral("Fetching the ID token failed: ") + reason, Log::accounts());
        });
        Engine::endOperation();
    });
}

} // namespace Tavelo
