/*
 * Holds the signed-in user with a refresh token and an expiring ID token, and obtains and renews
 * them over HTTP. New sign-ins go through postSignIn, where acceptTokens stores the ID token and
 * setUser then stores the user, tells the keeper and wakes the listeners. Requests that need a
 * token ask getIdToken, which answers from the cache or renews through resumeSession. m_mutex
 * guards the user, the tokens, the listeners and the keeper; it is not recursive, so callbacks and
 * requests are made after it is released.
 */
#include "platform/cloud/CloudAuth.h"

#include "platform/cloud/CloudRoutes.h"

namespace Tavelo {

namespace {

using nlohmann::ordered_json;

// A token is renewed this long before it runs out, so that a request sent
// with it does not arrive after its expiry.
constexpr std::chrono::seconds TOKEN_MARGIN{60};

// The code is not 0, which matters to signInAnonymously: it passes errors with code 0 on, but
// answers this one with a new guest account.
CloudError notSignedIn() {
    return CloudError{14, QStringLiteral("user-not-found"), QStringLiteral("No user is signed in"),
                      false};
}

// Makes a new object at each call. setUser compares pointers, so signing in again under the same
// uid still counts as a change of user.
CloudUserPtr userFrom(const ordered_json& object) {
    auto user = std::make_shared<CloudUser>();
    user->uid = jsonString(object, "uid");
    user->email = jsonString(object, "email");
    user->displayName = jsonString(object, "displayName");
    user->anonymous = jsonString(object, "provider") == QLatin1String("anonymous");
    // Only a JSON true makes an admin: with the field absent, or holding the number 1 or the
    // string "true", the comparison fails.
    user->admin = object.value("admin", ordered_json(false)) == ordered_json(true);
    return user;
}

} // namespace

CloudAuth::CloudAuth(CloudHttp& http)
    : m_http(http) {}

CloudUserPtr CloudAuth::currentUser() const {
    std::lock_guard lock(m_mutex);
    return m_user;
}

int CloudAuth::addStateListener(std::function<void()> listener) {
    std::lock_guard lock(m_mutex);
    // Ids count up from 1 and the map is walked in id order, so listeners run in the order they
    // were added. A new listener is not called for the state it finds; it hears of the next
    // change.
    const int id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void CloudAuth::removeStateListener(int id) {
    std::lock_guard lock(m_mutex);
    m_listeners.erase(id);
}

void CloudAuth::setSessionKeeper(std::function<void(const std::optional<CloudSession>&)> keeper) {
    std::lock_guard lock(m_mutex);
    m_keeper = std::move(keeper);
}

void CloudAuth::restoreSession(const CloudSession& session) {
    {
        std::lock_guard lock(m_mutex);
        m_user = std::make_shared<CloudUser>(session.user);
        m_refreshToken = session.refreshToken;
        // An empty ID token counts as none in getIdToken, so the first request after a restore
        // renews it through the refresh token. Without this, a token of an earlier user could
        // still be taken from the cache.
        m_idToken.clear();
    }
    notifyListeners();
}

// Works on a copy of the map, because listeners call back into this object: the one of
// CloudAnalytics calls currentUser, which would block for good if m_mutex were still held. The
// copy also lets a listener add or remove listeners without upsetting the loop.
void CloudAuth::notifyListeners() {
    std::map<int, std::function<void()>> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners = m_listeners;
    }
    for (auto& [id, listener] : listeners)
        listener();
}

// The one place where a sign-in, a sign-out or a deletion takes effect. The keeper is called even
// if the user is unchanged, since the refresh token may differ, and before the listeners. Signing
// out while nobody is signed in thus tells the keeper of no session again, but no listener.
void CloudAuth::setUser(CloudUserPtr user, const QString& refreshToken) {
    std::function<void(const std::optional<CloudSession>&)> keeper;
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_user != user;
        m_user = user;
        m_refreshToken = refreshToken;
        // For a new user the ID token stays, as acceptTokens has just stored the one that belongs
        // to them.
        if (!user)
            m_idToken.clear();
        keeper = m_keeper;
    }
    if (keeper)
        keeper(user ? std::optional(CloudSession{*user, refreshToken}) : std::nullopt);
    if (changed)
        notifyListeners();
}

// Sign-in replies carry the account ("uid", "provider", "email",
// "displayName") and "idToken", "expiresIn" (seconds), "refreshToken";
// token renewals carry "uid", "idToken" and "expiresIn".
std::optional<CloudError> CloudAuth::acceptTokens(const ordered_json& reply) {
    // Both fields are checked before anything is stored, so a reply refused here leaves the cached
    // token and its expiry as they were.
    const QString idToken = jsonString(reply, "idToken");
    if (idToken.isEmpty() || jsonString(reply, "uid").isEmpty())
        return CloudError{0, QStringLiteral("bad-reply"),
                          QStringLiteral("The sign-in reply lacks its user or token"), false};
    int expiresIn = 3600;
    if (auto it = reply.find("expiresIn"); it != reply.end() && it->is_number_integer())
        expiresIn = it->get<int>();
    std::lock_guard lock(m_mutex);
    m_idToken = idToken;
    // The margin is taken off once here, so getIdToken can compare with the plain time. A reply
    // with expiresIn 3600 is used from the cache for 3540 seconds; one with 60 or less counts as
    // expired at once and is renewed at the next request.
    m_idTokenExpiry = Clock::now() + std::chrono::seconds(expiresIn) - TOKEN_MARGIN;
    return std::nullopt;
}

// Shared end of sign-in, sign-up, guest sign-in and linking, which differ in path and body. The
// bearer stays empty except for linkEmail, which has to name an existing account. By the time done
// gets the user, currentUser already returns it, unless another change came in between.
void CloudAuth::postSignIn(const QString& path, ordered_json body, Done<CloudUserPtr> done,
                           const QString& bearer) {
    CloudHttpRequest request{"POST", path, jsonBody(body), bearer};
    sendJson(m_http, std::move(request),
             [this, done = std::move(done)](CloudResult<ordered_json> reply) {
                 if (!reply.ok()) {
                     done(reply.error());
                     return;
                 }
                 const QString refreshToken = jsonString(reply.value(), "refreshToken");
                 if (auto error = acceptTokens(reply.value())) {
                     done(*error);
                     return;
                 }
                 if (refreshToken.isEmpty()) {
                     done(CloudError{0, QStringLiteral("bad-reply"),
                                     QStringLiteral("The sign-in reply lacks its refresh token"),
                                     false});
                     return;
                 }
                 CloudUserPtr user = userFrom(reply.value());
                 // Comes after acceptTokens, because listeners run inside this call and may ask
                 // for a token at once, as CloudAnalytics does for its waiting events. They then
                 // find the new token in the cache.
                 setUser(user, refreshToken);
                 done(user);
             });
}

void CloudAuth::signInWithEmail(const QString& email, const QString& password,
                                Done<CloudUserPtr> done) {
    postSignIn(CloudRoutes::AUTH_SIGN_IN,
               {{"email", email.toStdString()}, {"password", password.toStdString()}},
               std::move(done));
}

void CloudAuth::createUser(const QString& email, const QString& password, Done<CloudUserPtr> done) {
    postSignIn(CloudRoutes::AUTH_SIGN_UP,
               {{"email", email.toStdString()}, {"password", password.toStdString()}},
               std::move(done));
}

void CloudAuth::signInAnonymously(Done<CloudUserPtr> done) {
    const CloudUserPtr user = currentUser();
    if (user && user->anonymous) {
        // Errors with code 0, such as the bad-reply ones of resumeSession, go to the caller and
        // leave the remembered guest in place. Other codes lead to a new account, whose user and
        // refresh token replace the old ones.
        resumeSession([this, done](CloudResult<CloudUserPtr> resumed) {
            // A remembered guest whose session the server no longer knows
            // becomes a new guest.
            if (resumed.ok() || resumed.cancelled() || resumed.error().code == 0)
                done(resumed);
            else
                postSignIn(CloudRoutes::AUTH_ANONYMOUS, ordered_json::object(), done);
        });
        return;
    }
    postSignIn(CloudRoutes::AUTH_ANONYMOUS, ordered_json::object(), std::move(done));
}

// The guest's own token goes along as the bearer, so somebody must be signed in; otherwise
// withToken fails and nothing is sent. The reply is handled like a sign-in, so listeners are told
// even though the uid stays the same.
void CloudAuth::linkEmail(const QString& email, const QString& password, const QString& displayName,
                          Done<CloudUserPtr> done) {
    ordered_json body = {{"email", email.toStdString()},
                         {"password", password.toStdString()},
                         {"displayName", displayName.toStdString()}};
    withToken([this, body = std::move(body), done = std::move(done)](CloudResult<QString> token) {
        if (!token.ok()) {
            done(token.error());
            return;
        }
        postSignIn(CloudRoutes::AUTH_LINK_EMAIL, body, done, token.value());
    });
}

// Copies the user and refresh token under the lock and sends the request without it. Success
// replaces just the ID token and its expiry: the user object stays the same, so neither the keeper
// nor the listeners are called.
void CloudAuth::resumeSession(Done<CloudUserPtr> done) {
    QString refreshToken;
    CloudUserPtr user;
    {
        std::lock_guard lock(m_mutex);
        refreshToken = m_refreshToken;
        user = m_user;
    }
    if (refreshToken.isEmpty() || !user) {
        done(notSignedIn());
        return;
    }
    sendJson(m_http,
             CloudHttpRequest{"POST", CloudRoutes::AUTH_REFRESH,
                              jsonBody({{"refreshToken", refreshToken.toStdString()}})},
             [this, user, done = std::move(done)](CloudResult<ordered_json> reply) {
                 if (!reply.ok()) {
                     done(reply.error());
                     return;
                 }
                 // Compared before acceptTokens, so that a token for another uid is not stored
                 // beside this user.
                 if (jsonString(reply.value(), "uid") != user->uid) {
                     done(CloudError{0, QStringLiteral("bad-reply"),
                                     QStringLiteral("The renewed token is another user's"), false});
                     return;
                 }
                 if (auto error = acceptTokens(reply.value())) {
                     done(*error);
                     return;
                 }
                 done(user);
             });
}

void CloudAuth::withToken(std::function<void(CloudResult<QString>)> next) {
    getIdToken(false, std::move(next));
}

// There are three outcomes: an error if nobody is signed in, the cached token, or a renewal.
// forceRefresh merely leaves the local copy empty, which leads to the renewal just as an expired
// or cleared token does.
void CloudAuth::getIdToken(bool forceRefresh, Done<QString> done) {
    QString cached;
    bool signedIn;
    {
        std::lock_guard lock(m_mutex);
        signedIn = m_user != nullptr;
        if (!forceRefresh && Clock::now() < m_idTokenExpiry)
            cached = m_idToken;
    }
    if (!signedIn) {
        done(notSignedIn());
        return;
    }
    if (!cached.isEmpty()) {
        done(cached);
        return;
    }
    resumeSession([this, done = std::move(done)](CloudResult<CloudUserPtr> resumed) {
        if (!resumed.ok()) {
            done(resumed.error());
            return;
        }
        // resumeSession hands over the user, not the token, so the token it stored is read back
        // under the lock.
        QString idToken;
        {
            std::lock_guard lock(m_mutex);
            idToken = m_idToken;
        }
        done(idToken);
    });
}

void CloudAuth::updateProfile(const QString& displayName, Done<CloudDone> done) {
    withToken([this, displayName, done = std::move(done)](CloudResult<QString> token) {
        if (!token.ok()) {
            done(token.error());
            return;
        }
        CloudHttpRequest request{"PATCH", CloudRoutes::AUTH_ACCOUNT,
                                 jsonBody({{"displayName", displayName.toStdString()}}),
                                 token.value()};
        sendJson(m_http, std::move(request), [this, displayName, done](auto reply) {
            if (!reply.ok()) {
                done(reply.error());
                return;
            }
            // The same signed-in user with a new name: kept, but no state change.
            std::shared_ptr<CloudUser> renamed;
            CloudSession session;
            std::function<void(const std::optional<CloudSession>&)> keeper;
            {
                // Other threads may hold the old CloudUser, so it is copied and replaced rather
                // than changed in place. If the user signed out while the request was under way,
                // m_user is null: the keeper stays empty, no session is saved, and the call still
                // succeeds because the server took the name.
                std::lock_guard lock(m_mutex);
                if (m_user) {
                    renamed = std::make_shared<CloudUser>(*m_user);
                    renamed->displayName = displayName;
                    m_user = renamed;
                    session = CloudSession{*renamed, m_refreshToken};
                    keeper = m_keeper;
                }
            }
            if (keeper)
                keeper(session);
            done(CloudDone{});
        });
    });
}

void CloudAuth::deleteUser(Done<CloudDone> done) {
    withToken([this, done = std::move(done)](CloudResult<QString> token) {
        if (!token.ok()) {
            done(token.error());
            return;
        }
        CloudHttpRequest request{"DELETE", CloudRoutes::AUTH_ACCOUNT, {}, token.value()};
        sendJson(m_http, std::move(request), [this, done](auto reply) {
            if (!reply.ok()) {
                done(reply.error());
                return;
            }
            // Reached only when the server confirmed the deletion. After any error the user stays
            // signed in, unlike in signOut, which does not wait for an answer.
            setUser(nullptr, {});
            done(CloudDone{});
        });
    });
}

void CloudAuth::signOut() {
    QString refreshToken;
    {
        std::lock_guard lock(m_mutex);
        // Copied before setUser below clears it; the server needs it in the body to know which
        // session to end.
        refreshToken = m_refreshToken;
    }
    if (!refreshToken.isEmpty()) {
        // Revoking the refresh token on the server is best effort: the
        // client forgets it either way.
        sendJson(m_http,
                 CloudHttpRequest{"POST", CloudRoutes::AUTH_SIGN_OUT,
                                  jsonBody({{"refreshToken", refreshToken.toStdString()}})},
                 [](auto) {});
    }
    setUser(nullptr, {});
}

} // namespace Tavelo
