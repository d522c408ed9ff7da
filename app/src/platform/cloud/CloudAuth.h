#pragma once

#include "platform/cloud/CloudJson.h"

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace Tavelo {

struct CloudUser {
    QString uid;
    QString email;
    QString displayName;
    bool anonymous = false;
    bool admin = false;
};
// A signed-in user; a new sign-in gives a new object, so holders can tell
// whether the user they saw is still the current one.
using CloudUserPtr = std::shared_ptr<const CloudUser>;

// What the client keeps of a session between runs: the user and the
// long-lived refresh token that renews its ID tokens.
struct CloudSession {
    CloudUser user;
    QString refreshToken;
};

// The authentication service of the cloud server. Thread-safe; every `done`
// runs on the service thread. Tokens never reach the log.
class CloudAuth {
public:
    template <typename T>
    using Done = std::function<void(CloudResult<T>)>;

    explicit CloudAuth(CloudHttp& http);

    CloudUserPtr currentUser() const;

    // Called (on the service thread) whenever the current user changes
    // between none and someone, or from one user to another.
    int addStateListener(std::function<void()> listener);
    void removeStateListener(int id);

    // Remembered sessions: `keeper` is told of every new session (and of none
    // after sign-out or deletion), so it can keep it in protected storage;
    // `restoreSession` hands back the one kept from the previous run.
    void setSessionKeeper(std::function<void(const std::optional<CloudSession>&)> keeper);
    void restoreSession(const CloudSession& session);

    void signInWithEmail(const QString& email, const QString& password, Done<CloudUserPtr> done);
    void createUser(const QString& email, const QString& password, Done<CloudUserPtr> done);
    // Resumes a remembered anonymous session if there is one, else makes a
    // new anonymous account.
    void signInAnonymously(Done<CloudUserPtr> done);
    // Turns the signed-in guest into an e-mail account with the same uid;
    // the new user and session replace the guest's.
    void linkEmail(const QString& email, const QString& password, const QString& displayName,
                   Done<CloudUserPtr> done);
    // Renews the remembered session through its refresh token.
    void resumeSession(Done<CloudUserPtr> done);
    void updateProfile(const QString& displayName, Done<CloudDone> done);
    void deleteUser(Done<CloudDone> done);
    void signOut();
    // The cached ID token while it is valid, else a renewed one.
    void getIdToken(bool forceRefresh, Done<QString> done);

private:
    // Wall time: a monotonic clock stands still while the device sleeps,
    // which would keep an expired token looking valid.
    using Clock = std::chrono::system_clock;

    void postSignIn(const QString& path, nlohmann::ordered_json body, Done<CloudUserPtr> done,
                    const QString& bearer = {});
    std::optional<CloudError> acceptTokens(const nlohmann::ordered_json& reply);
    void setUser(CloudUserPtr user, const QString& refreshToken);
    void notifyListeners();
    void withToken(std::function<void(CloudResult<QString>)> next);

    CloudHttp& m_http;
    mutable std::mutex m_mutex;
    CloudUserPtr m_user;
    QString m_refreshToken;
    QString m_idToken;
    Clock::time_point m_idTokenExpiry;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListenerId = 1;
    std::function<void(const std::optional<CloudSession>&)> m_keeper;
};

} // namespace Tavelo
