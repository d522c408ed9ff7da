/*
 * Serves the /v1/auth routes: sign-up, sign-in, guests, linking, token refresh, sign-out and the
 * caller's own profile. A handler reads and checks the body, asks the account store, and answers
 * with a profile, tokens or an error; refusals are passed back as values and become responses at
 * the end. Routes that hash or verify passwords run on a pool of their own, and the others that
 * use the store run on the database pool. The throttles are created when the routes are
 * registered, so that has to happen before a sign-in is served.
 */
#include "auth/AuthModule.h"

#include "auth/Accounts.h"
#include "auth/AuthErrors.h"
#include "auth/Authenticator.h"
#include "auth/Passwords.h"
#include "auth/TokenSigner.h"
#include "module/Blocking.h"
#include "mureva/common/Log.h"

#include <utility>
#include <vector>

namespace tavelo::cloud {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

// Plain and permissive: one '@', something on both sides, a dot in the
// domain, no spaces or control characters.
bool plausibleEmail(const std::string& email) {
    std::size_t at = email.find('@');
    if (email.size() > 254 || at == std::string::npos || at == 0 ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    std::string domain = email.substr(at + 1);
    std::size_t dot = domain.find('.');
    // The first test also covers an empty domain, so back() is not called on an empty string.
    if (dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    // Read as unsigned, the bytes of non-ASCII letters lie above 0x7f and pass; as negative chars
    // they would look like control characters.
    for (unsigned char c : email)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

// A string member of a body, "" when it is missing.
Outcome<std::string> stringMember(const ordered_json& body, const char* key) {
    // A member of the wrong kind is refused here, but a missing one is not: checkCredentials
    // reports it later with a code of its own.
    Outcome<std::optional<std::string>> value = optionalString(body, key);
    if (!value)
        return value.refusal();
    return value->value_or("");
}

// What a sign-in, sign-up or e-mail link carries; missing members are "".
struct Credentials {
    std::string email;
    std::string password;
    std::string displayName; // read for new accounts only
};

enum class NewAccount { No, Yes };

// Members are read in the order listed, and the first bad one ends the reading with its refusal.
Outcome<Credentials> credentialsOf(const Request& request, NewAccount newAccount) {
    Outcome<ordered_json> body = parseJsonObject(request);
    if (!body)
        return body.refusal();
    Credentials read;
    std::vector<std::pair<const char*, std::string*>> members = {{"email", &read.email},
                                                                 {"password", &read.password}};
    // A sign-in does not look at displayName at all, so whatever a client sends there cannot make
    // it fail.
    if (newAccount == NewAccount::Yes)
        members.emplace_back("displayName", &read.displayName);
    for (auto [key, into] : members) {
        Outcome<std::string> value = stringMember(*body, key);
        if (!value)
            return value.refusal();
        *into = std::move(*value);
    }
    return read;
}

// The refresh token a body names.
Outcome<std::string> refreshTokenOf(const Request& request) {
    Outcome<ordered_json> body = parseJsonObject(request);
    if (!body)
        return body.refusal();
    return requireString(*body, "refreshToken");
}

// This goes to the client, so the password hash is left out and must stay out.
ordered_json profileJson(const Account& account) {
    return {{"uid", account.uid},
            {"provider", account.provider},
            {"email", account.email},
            {"displayName", account.displayName},
            {"admin", account.admin}};
}

Response profileReply(const Account& account) {
    return jsonResponse(profileJson(account));
}

} // namespace

// The request handlers, one object shared by the routes. It holds references, so the module and
// the context have to outlive the router's use of it.
struct AuthModule::Handlers {
    AuthModule& module;
    ModuleContext& context;

    // The authenticator's clock is used throughout, so that issuing tokens and checking them agree
    // on the time.
    long long now() const { return context.authenticator.now(); }

    // The time is read once, so the token's lifetime matches expiresIn exactly: issued at 1000
    // with 3600 seconds, it expires at 4600. authTime is passed in because it can be older than
    // the token.
    ordered_json tokens(const std::string& uid, const std::string& provider, long long authTime) {
        long long issued = now();
        IdClaims claims{uid, provider, issued, issued + module.settings_.idTokenSeconds, authTime};
        return {{"idToken", module.signer_.sign(claims)},
                {"expiresIn", module.settings_.idTokenSeconds}};
    }

    long long sessionExpiry() const { return now() + module.settings_.refreshTokenSeconds; }

    // Opens a fresh refresh session that counts as a sign-in made now.
    Response session(const Account& account, int status) {
        return sessionReply(
            account, context.accounts.openSession(account.uid, now(), sessionExpiry()), status);
    }

    // Merges the profile and the tokens into one flat object. It sets authTime to now, so it suits
    // new sign-ins only; refresh builds its reply without it.
    Response sessionReply(const Account& account, const std::string& refreshToken, int status) {
        ordered_json reply = profileJson(account);
        ordered_json issued = tokens(account.uid, account.provider, now());
        for (auto& [key, value] : issued.items())
            reply[key] = value;
        reply["refreshToken"] = refreshToken;
        return jsonResponse(reply, status);
    }

    // An empty result means accepted. The order decides which error is reported when several
    // apply: with both members missing it is the e-mail address.
    static Refused checkCredentials(const std::string& email, const std::string& password) {
        if (email.empty())
            return authError(AuthCode::MissingEmail);
        if (!plausibleEmail(email))
            return authError(AuthCode::InvalidEmail);
        if (password.empty())
            return authError(AuthCode::MissingPassword);
        return std::nullopt;
    }

    // The length is checked for new passwords only, so raising the minimum does not lock out
    // accounts that already have a shorter one.
    Refused checkNewCredentials(const std::string& email, const std::string& password) const {
        if (Refused refused = checkCredentials(email, password))
            return refused;
        if (password.size() < module.settings_.minPasswordLength)
            return authError(AuthCode::WeakPassword);
        return std::nullopt;
    }

    // A new account's credentials, refused unless they would make one. The
    // address is looked up before any hashing, so that a refusal costs no
    // Argon2id run; the store still refuses a duplicate that came meanwhile.
    Outcome<Credentials> newAccountOf(const Request& request) const {
        Outcome<Credentials> credentials = credentialsOf(request, NewAccount::Yes);
        if (!credentials)
            return credentials;
        if (Refused refused = checkNewCredentials(credentials->email, credentials->password))
            return *refused;
        // Compared in folded form, so the same address in other capitals is refused too.
        if (context.accounts.findByEmail(credentials->email))
            return authError(AuthCode::EmailInUse);
        return credentials;
    }

    Response signUp(const Request& request) {
        Outcome<Credentials> credentials = newAccountOf(request);
        if (!credentials)
            return errorResponse(credentials.refusal());
        const auto& [email, password, displayName] = *credentials;
        auto account = context.accounts.createPasswordAccount(email, hashPassword(password),
                                                              displayName, now());
        // Empty when someone else took the address between the lookup and the write, which can be
        // a while because hashing is slow.
        if (!account)
            return errorResponse(authError(AuthCode::EmailInUse));
        logInfo("tavelo.auth", "account created").field("uid", account->uid);
        return session(*account, 201);
    }

    Response signIn(const Request& request) {
        Outcome<Credentials> credentials = credentialsOf(request, NewAccount::No);
        if (!credentials)
            return errorResponse(credentials.refusal());
        const std::string& email = credentials->email;
        const std::string& password = credentials->password;
        if (Refused refused = checkCredentials(email, password))
            return errorResponse(*refused);
        // The folded form keeps one count per address, however its letters are capitalised.
        std::string accountKey = "account:" + emailIdentity(email);
        std::string addressKey = "address:" + request.remoteAddress;
        // The longer wait governs: 30 seconds for the account and 0 for the address give a
        // Retry-After of 30. The check precedes the lookup and the verification, so a throttled
        // request costs no hashing.
        long long wait = std::max(module.accountThrottle_->waitSeconds(accountKey, now()),
                                  module.addressThrottle_->waitSeconds(addressKey, now()));
        if (wait > 0) {
            Response refused = errorResponse(authError(AuthCode::TooManyAttempts));
            refused.setHeader("Retry-After", std::to_string(wait));
            return refused;
        }
        auto account = context.accounts.findByEmail(email);
        // No account stands behind this failure, so it counts against the remote address alone.
        if (!account || account->provider != "password") {
            module.addressThrottle_->recordFailure(addressKey, now());
            return errorResponse(authError(AuthCode::UserNotFound));
        }
        if (!verifyPassword(account->passwordHash, password)) {
            module.accountThrottle_->recordFailure(accountKey, now());
            module.addressThrottle_->recordFailure(addressKey, now());
            logInfo("tavelo.auth", "sign-in refused").field("uid", account->uid);
            return errorResponse(authError(AuthCode::WrongPassword));
        }
        // The success is reported for the account only; failures recorded for the remote address
        // may concern other accounts.
        module.accountThrottle_->recordSuccess(accountKey);
        return session(*account, 200);
    }

    Response signInAnonymously(const Request&) {
        // The account and its session are made in one call, so sessionReply is used directly;
        // session() would open a second one.
        NewSession guest = context.accounts.createGuest(now(), sessionExpiry());
        logInfo("tavelo.auth", "guest created").field("uid", guest.account.uid);
        return sessionReply(guest.account, guest.refreshToken, 201);
    }

    Response linkEmail(const Request& request) {
        Outcome<Principal> principal = context.authenticator.authenticate(request);
        if (!principal)
            return errorResponse(principal.refusal());
        // The caller is authenticated first, so an invalid token is refused before the body is
        // read or a password hashed.
        Outcome<Credentials> credentials = newAccountOf(request);
        if (!credentials)
            return errorResponse(credentials.refusal());
        const auto& [email, password, displayName] = *credentials;
        // The store decides from the account's present record, not from the provider named in the
        // caller's token, which may be out of date.
        switch (context.accounts.linkEmail(principal->uid, email, hashPassword(password),
                                           displayName)) {
        case Accounts::LinkResult::Linked:
            break;
        case Accounts::LinkResult::EmailInUse:
            return errorResponse(authError(AuthCode::EmailInUse));
        case Accounts::LinkResult::NotAGuest:
            return errorResponse(ErrorReply{409, "failed-precondition",
                                            "the account already has an e-mail address"});
        case Accounts::LinkResult::Gone:
            return errorResponse(authError(AuthCode::UserNotFound));
        }
        logInfo("tavelo.auth", "guest linked to an e-mail address").field("uid", principal->uid);
        // Reads the account again so the reply shows the new provider and address. A new session
        // is needed because linking closed the guest's.
        return withSignedInAccount(*principal,
                                   [&](const Account& account) { return session(account, 200); });
    }

    Response refresh(const Request& request) {
        Outcome<std::string> refreshToken = refreshTokenOf(request);
        if (!refreshToken)
            return errorResponse(refreshToken.refusal());
        auto found = context.accounts.findSession(*refreshToken, now());
        // A session that outlived its account gets the same answer as an unknown token.
        auto account = found ? context.accounts.get(found->uid) : std::nullopt;
        if (!account)
            return errorResponse(authError(AuthCode::InvalidRefreshToken));
        // authTime comes from the session, so a refreshed token does not count as a recent
        // sign-in. The refresh token is neither replaced nor extended, and the reply leaves it
        // out.
        ordered_json reply = tokens(account->uid, account->provider, found->authTime);
        reply["uid"] = account->uid;
        return jsonResponse(reply);
    }

    Response signOut(const Request& request) {
        Outcome<std::string> refreshToken = refreshTokenOf(request);
        if (!refreshToken)
            return errorResponse(refreshToken.refusal());
        // The answer is 204 whether or not the token was known, so signing out can be repeated. No
        // ID token is asked for, so it works after that one has expired.
        context.accounts.closeSession(*refreshToken);
        return Response::text(204, "");
    }

    // The reply `answer` makes from the caller's account, or 404 "user-not-found"
    // when the account is gone.
    template <class Answer>
    Response withSignedInAccount(const Principal& principal, Answer answer) {
        auto account = context.accounts.get(principal.uid);
        if (!account)
            return errorResponse(authError(AuthCode::UserNotFound));
        return answer(*account);
    }

    Response profile(const Request& request) {
        Outcome<Principal> principal = context.authenticator.authenticate(request);
        if (!principal)
            return errorResponse(principal.refusal());
        return withSignedInAccount(*principal, profileReply);
    }

    Response updateProfile(const Request& request) {
        Outcome<Principal> principal = context.authenticator.authenticate(request);
        if (!principal)
            return errorResponse(principal.refusal());
        Outcome<ordered_json> body = parseJsonObject(request);
        if (!body)
            return errorResponse(body.refusal());
        Outcome<std::string> displayName = requireString(*body, "displayName");
        if (!displayName)
            return errorResponse(displayName.refusal());
        // Exactly 256 bytes are still accepted. The size counts bytes, so a name with non-ASCII
        // letters reaches the limit with fewer characters.
        if (displayName->size() > 256)
            return errorResponse(
                ErrorReply{400, "invalid-argument", "\"displayName\" is longer than 256 bytes"});
        if (!context.accounts.setDisplayName(principal->uid, *displayName))
            return errorResponse(authError(AuthCode::UserNotFound));
        // The account is read again after the write, so the reply shows what is stored.
        return withSignedInAccount(*principal, profileReply);
    }

    Response deleteAccount(const Request& request) {
        Outcome<Principal> principal = context.authenticator.authenticate(request);
        if (!principal)
            return errorResponse(principal.refusal());
        return withSignedInAccount(*principal, [&](const Account&) {
            // With a limit of 300 seconds and a sign-in at 1000, deletion works up to 1300 and is
            // refused from 1301. Refreshing does not help, because it keeps authTime. The account
            // is looked up first, so one already deleted gives 404 and not 403.
            if (now() - principal->authTime > module.settings_.recentSignInSeconds)
                return errorResponse(authError(AuthCode::RecentSignInRequired));
            context.accounts.remove(principal->uid);
            logInfo("tavelo.auth", "account deleted").field("uid", principal->uid);
            return Response::text(204, "");
        });
    }
};

AuthModule::AuthModule(const TokenSigner& signer, AuthSettings settings)
    : signer_(signer)
    , settings_(settings)
    , passwordPool_(std::make_unique<WorkerPool>(2, 256)) {}

// The pool is stopped while the other members still exist, since its jobs use the throttles, the
// settings and the signer.
AuthModule::~AuthModule() {
    passwordPool_->stop();
}

void AuthModule::registerRoutes(Router& router, ModuleContext& context) {
    accountThrottle_ =
        std::make_unique<SignInThrottle>(context.store, SignInThrottle::Policy{5, 30, 900, 3600});
    addressThrottle_ =
        std::make_unique<SignInThrottle>(context.store, SignInThrottle::Policy{50, 30, 900, 3600});
    // Each bound route keeps a shared pointer, so the handlers live on after this function
    // returns, for as long as a route needs them.
    auto handlers = std::make_shared<Handlers>(Handlers{*this, context});
    auto bind = [handlers](Response (Handlers::*method)(const Request&)) {
        return [handlers, method](const Request& r) { return ((*handlers).*method)(r); };
    };
    WorkerPool& db = context.databasePool;
    // These three hash or verify passwords, which is slow by design. On their own pool they do not
    // hold up the database workers that the other routes need.
    addBlocking(router, *passwordPool_, "POST", "/v1/auth/signUp", bind(&Handlers::signUp));
    addBlocking(router, *passwordPool_, "POST", "/v1/auth/signIn", bind(&Handlers::signIn));
    addBlocking(router, *passwordPool_, "POST", "/v1/auth/linkEmail", bind(&Handlers::linkEmail));
    addBlocking(router, db, "POST", "/v1/auth/signInAnonymously",
                bind(&Handlers::signInAnonymously));
    addBlocking(router, db, "POST", "/v1/auth/token", bind(&Handlers::refresh));
    addBlocking(router, db, "POST", "/v1/auth/signOut", bind(&Handlers::signOut));
    addBlockingRead(router, db, "GET", "/v1/auth/account", bind(&Handlers::profile));
    addBlocking(router, db, "PATCH", "/v1/auth/account", bind(&Handlers::updateProfile));
    addBlocking(router, db, "DELETE", "/v1/auth/account", bind(&Handlers::deleteAccount));
    // Read at each request: a rotation shows without a restart.
    const TokenSigner& signer = signer_;
    // Answered without a pool, as it does not touch the document store. The lambda holds a
    // reference, so the signer must outlive the route.
    router.get("/v1/auth/jwks", [&signer](const Request&) { return jsonResponse(signer.jwks()); });
}

} // namespace tavelo::cloud
