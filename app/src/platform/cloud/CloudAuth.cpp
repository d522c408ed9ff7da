#include "platform/cloud/CloudAuth.h"

#include "platform/cloud/CloudRoutes.h"

namespace Tavelo {

namespace {

using nlohmann::ordered_json;

// A token is renewed this long before it runs out, so that a request sent
// with it does not arrive after its expiry.
constexpr std::chrono::seconds TOKEN_MARGIN{60};

CloudError notSignedIn() {
    return CloudError{14, QStringLiteral("user-not-found"), QStringLiteral("No user is signed in"),
                      false};
}

CloudUserPtr userFrom(const ordered_json& object) {
    auto user = std::make_shared<CloudUser>();
    user->uid = jsonString(object, "uid");
    user->email = jsonString(object, "email");
    user->displayName = jsonString(object, "displayName");
    user->anonymous = jsonString(object, "provider") == QLatin1String("anonymous");
    user->admin = object.value("admin", ordered_json(false)) == ordered_json(true);
    return user;
}

} // namespace

CloudAuth::CloudAuth(CloudHttp& http)
    : _http(http) {}

CloudUserPtr CloudAuth::currentUser() const {
    std::lock_guard lock(_mutex);
    return _user;
}

int CloudAuth::addStateListener(std::function<void()> listener) {
    std::lock_guard lock(_mutex);
    const int id = _nextListenerId++;
    _listeners.emplace(id, std::move(listener));
    return id;
}

void CloudAuth::removeStateListener(int id) {
    std::lock_guard lock(_mutex);
    _listeners.erase(id);
}

void CloudAuth::setSessionKeeper(std::function<void(const std::optional<CloudSession>&)> keeper) {
    std::lock_guard lock(_mutex);
    _keeper = std::move(keeper);
}

void CloudAuth::restoreSession(const CloudSession& session) {
    {
        std::lock_guard lock(_mutex);
        _user = std::make_shared<CloudUser>(session.user);
        _refreshToken = session.refreshToken;
        _idToken.clear();
    }
    notifyListeners();
}

void CloudAuth::notifyListeners() {
    std::map<int, std::function<void()>> listeners;
    {
        std::lock_guard lock(_mutex);
        listeners = _listeners;
    }
    for (auto& [id, listener] : listeners)
        listener();
}

void CloudAuth::setUser(CloudUserPtr user, const QString& refreshToken) {
    std::function<void(const std::optional<CloudSession>&)> keeper;
    bool changed;
    {
        std::lock_guard lock(_mutex);
        changed = _user != user;
        _user = user;
        _refreshToken = refreshToken;
        if (!user)
            _idToken.clear();
        keeper = _keeper;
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
    const QString idToken = jsonString(reply, "idToken");
    if (idToken.isEmpty() || jsonString(reply, "uid").isEmpty())
        return CloudError{0, QStringLiteral("bad-reply"),
                          QStringLiteral("The sign-in reply lacks its user or token"), false};
    int expiresIn = 3600;
    if (auto it = reply.find("expiresIn"); it != reply.end() && it->is_number_integer())
        expiresIn = it->get<int>();
    std::lock_guard lock(_mutex);
    _idToken = idToken;
    _idTokenExpiry = Clock::now() + std::chrono::seconds(expiresIn) - TOKEN_MARGIN;
    return std::nullopt;
}

void CloudAuth::postSignIn(const QString& path, ordered_json body, Done<CloudUserPtr> done,
                           const QString& bearer) {
    CloudHttpRequest request{"POST", path, jsonBody(body), bearer};
    sendJson(_http, std::move(request),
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

void CloudAuth::resumeSession(Done<CloudUserPtr> done) {
    QString refreshToken;
    CloudUserPtr user;
    {
        std::lock_guard lock(_mutex);
        refreshToken = _refreshToken;
        user = _user;
    }
    if (refreshToken.isEmpty() || !user) {
        done(notSignedIn());
        return;
    }
    sendJson(_http,
             CloudHttpRequest{"POST", CloudRoutes::AUTH_REFRESH,
                              jsonBody({{"refreshToken", refreshToken.toStdString()}})},
             [this, user, done = std::move(done)](CloudResult<ordered_json> reply) {
                 if (!reply.ok()) {
                     done(reply.error());
                     return;
                 }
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

void CloudAuth::getIdToken(bool forceRefresh, Done<QString> done) {
    QString cached;
    bool signedIn;
    {
        std::lock_guard lock(_mutex);
        signedIn = _user != nullptr;
        if (!forceRefresh && Clock::now() < _idTokenExpiry)
            cached = _idToken;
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
        QString idToken;
        {
            std::lock_guard lock(_mutex);
            idToken = _idToken;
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
        sendJson(_http, std::move(request), [this, displayName, done](auto reply) {
            if (!reply.ok()) {
                done(reply.error());
                return;
            }
            // The same signed-in user with a new name: kept, but no state change.
            std::shared_ptr<CloudUser> renamed;
            CloudSession session;
            std::function<void(const std::optional<CloudSession>&)> keeper;
            {
                std::lock_guard lock(_mutex);
                if (_user) {
                    renamed = std::make_shared<CloudUser>(*_user);
                    renamed->displayName = displayName;
                    _user = renamed;
                    session = CloudSession{*renamed, _refreshToken};
                    keeper = _keeper;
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
        sendJson(_http, std::move(request), [this, done](auto reply) {
            if (!reply.ok()) {
                done(reply.error());
                return;
            }
            setUser(nullptr, {});
            done(CloudDone{});
        });
    });
}

void CloudAuth::signOut() {
    QString refreshToken;
    {
        std::lock_guard lock(_mutex);
        refreshToken = _refreshToken;
    }
    if (!refreshToken.isEmpty()) {
        // Revoking the refresh token on the server is best effort: the
        // client forgets it either way.
        sendJson(_http,
                 CloudHttpRequest{"POST", CloudRoutes::AUTH_SIGN_OUT,
                                  jsonBody({{"refreshToken", refreshToken.toStdString()}})},
                 [](auto) {});
    }
    setUser(nullptr, {});
}

} // namespace Tavelo
