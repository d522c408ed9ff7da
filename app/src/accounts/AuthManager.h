#pragma once

#include "accounts/LoginData.h"
#include "core/ICloudServiceModule.h"
#include "core/UserData.h"
#include "platform/AuthEvent.h"
#include "platform/Routine.h"
#include "platform/cloud/CloudAuth.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace Tavelo {

class CredentialStore;

// The app's one front to the hosted authentication service: sign-in by
// e-mail or as a guest, registration, resuming the last session, sign-out,
// deletion and the ID token of back-end requests. Outcomes arrive through the
// class-wide events; the manager shows nothing itself. Main thread only,
// except the token slot, which the service fills from its own thread.
class AuthManager : public QObject, public ICloudServiceModule {
    Q_OBJECT
public:
    using LOGIN_PROVIDER = Tavelo::LOGIN_PROVIDER;

    using OnRegisterSuccess = std::function<void(const UserData&)>;
    using OnRegisterFail = std::function<void(const QString&)>;
    using OnLoginSuccess = std::function<void(const UserData&)>;
    using OnLoginFail = std::function<void(const QString&)>;
    using OnLogout = std::function<void()>;
    using OnDeleteSuccess = std::function<void()>;
    using OnDeleteFail = std::function<void(const QString&)>;

    static inline AuthEvent<const UserData&> onRegisterSuccess;
    static inline AuthEvent<const QString&> onRegisterFail;
    static inline AuthEvent<const UserData&> onLoginSuccess;
    static inline AuthEvent<const QString&> onLoginFail;
    static inline AuthEvent<> onLogout;
    static inline AuthEvent<> onDeleteSuccess;
    static inline AuthEvent<const QString&> onDeleteFail;
    // Every sign-in and registration that succeeded, for the app's services
    // (pending uploads, for one). Screens take the events above over with
    // ClearAllListener(), which leaves this one alone.
    static inline AuthEvent<const UserData&> onSignedIn;
    // Every sign-out, an account's deletion included, for the same services
    // and left alone by ClearAllListener() too.
    static inline AuthEvent<> onSignedOut;
    // A guest turned into an e-mail account, or the reason it stayed a guest.
    static inline AuthEvent<const UserData&> onLinkSuccess;
    static inline AuthEvent<const QString&> onLinkFail;

    // The first one becomes instance(); a second one removes itself.
    explicit AuthManager(QObject* parent = nullptr);
    ~AuthManager() override;

    static AuthManager* instance();

    // Where secrets go; by default the protected store of the data folder.
    void setCredentialStore(std::unique_ptr<CredentialStore> store);

    void InitModule() override;
    bool isInitialized() const { return m_initialized; }

    void OnAutoLoginLastSession();
    void OnEmailLogin(const QString& email, const QString& password);
    void OnEmailRegister(const QString& username, const QString& email, const QString& password,
                         const QString& confirmPassword);
    void OnGuestLogin();
    // Keeps the guest's uid, and so its pictures, under an e-mail and password.
    void OnLinkGuestEmail(const QString& email, const QString& password);
    void OnCommonLogout();
    void OnEmailLogout();
    void OnGuestLogout();
    void DeleteUser();
    void RefreshIdToken();

    // Drops the handlers of every event but the deletion and link events.
    static void ClearAllListener();

    LOGIN_PROVIDER loginProvider() const;
    void setLoginProvider(LOGIN_PROVIDER provider);

    // The current ID token; none while a fetch is under way or after one
    // failed. Safe from any thread.
    std::optional<QString> idToken() const;

private:
    struct TokenSlot;

    Routine EmailLoginRoutine(QString email, QString password);
    Routine ResumeEmailSessionRoutine(LoginData record);
    Routine RegisterRoutine(QString username, QString email, QString password);
    Routine GuestLoginRoutine();
    Routine LinkGuestEmailRoutine(QString email, QString password);
    Routine LogoutRoutine();
    Routine DeleteUserRoutine();
    void finishDeletion();
    Routine RefreshIdTokenRoutine();

    // Flows started before InitModule end at once in their failure event.
    bool refuseUninitialized(const AuthEvent<const QString&>& failure, const QString& message);
    void AuthStateChanged();
    void finishEmailLogin(const CloudUserPtr& signedIn, const QString& email,
                          const QString& password);
    void keepSession(const std::optional<CloudSession>& session);
    void restoreSession();

    std::optional<LoginData> lastLoginData() const;
    void setLastLoginData(const std::optional<LoginData>& record);
    CredentialStore& credentials();
    // The password of a record: the one an older record still carries, else
    // the one the credential store keeps for its e-mail.
    QString storedPassword(const LoginData& record);

    static inline QPointer<AuthManager> s_instance;
    bool m_initialized = false;
    CloudAuth* auth = nullptr;
    CloudUserPtr user;
    // While a deletion is under way its sign-out waits, so the deletion's own
    // event reaches the screen before the sign-out replaces that screen.
    bool m_deleting = false;
    bool m_logoutAfterDeletion = false;
    int m_stateListener = 0;
    std::shared_ptr<TokenSlot> m_token;
    std::unique_ptr<CredentialStore> m_credentials;
};

} // namespace Tavelo
