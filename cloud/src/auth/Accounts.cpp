/*
 * Keeps accounts, the address index and refresh sessions in step by the order of its writes and by
 * conditional ones. An address belongs to whoever first writes its index entry, and a caller that
 * loses such a race undoes what it wrote before. Looking up by address goes through the index to
 * the account, while sessions are found by the hash of their token. Guests have no index entry
 * until they are linked to an address.
 */
#include "auth/Accounts.h"

#include "util/Crypto.h"

#include <algorithm>

namespace tavelo::cloud {

using nlohmann::ordered_json;

namespace {

constexpr const char* accounts = "_accounts";
constexpr const char* emails = "_emails";
constexpr const char* sessions = "_sessions";

std::string emailKey(const std::string& email) {
    return sha256Hex(emailIdentity(email));
}

// The uid is missing here because it is the document's id; fromDocument puts it back. A new
// Account field has to be added in both functions.
ordered_json toFields(const Account& account) {
    return {{"provider", account.provider},
            {"email", account.email},
            {"displayName", account.displayName},
            {"passwordHash", account.passwordHash},
            {"admin", account.admin},
            {"createdAt", account.createdAt}};
}

// A refresh session is stored under the hash of its token only.
documents::Document sessionDocument(const std::string& token, const std::string& uid,
                                    long long authTime, long long expiresAt) {
    return {sha256Hex(token), {{"uid", uid}, {"authTime", authTime}, {"expiresAt", expiresAt}}};
}

// The values follow the order of Account's members, so reordering that struct would mix them up. A
// field the document lacks takes the default given here.
Account fromDocument(const documents::Document& doc) {
    const auto& f = doc.fields;
    return {doc.id,
            f.value("provider", ""),
            f.value("email", ""),
            f.value("displayName", ""),
            f.value("passwordHash", ""),
            f.value("admin", false),
            f.value("createdAt", 0LL)};
}

} // namespace

std::string emailIdentity(const std::string& email) {
    std::string lower = email;
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole. Taking the byte as
    // unsigned matters because std::tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c < 0x80 ? char(std::tolower(c)) : char(c); });
    return lower;
}

Accounts::Accounts(documents::DocumentStore& store)
    : store_(store) {}

std::optional<Account> Accounts::createPasswordAccount(const std::string& email,
                                                       const std::string& passwordHash,
                                                       const std::string& displayName,
                                                       long long now) {
    std::string key = emailKey(email);
    // Saves writing an account that would be taken back; the conditional write below is what
    // decides.
    if (store_.exists(emails, key))
        return std::nullopt;
    Account account{randomToken(21), "password", email, displayName, passwordHash, false, now};
    // Written before the index entry, so that the entry does not point at an account still to be
    // stored.
    store_.set(accounts, {account.uid, toFields(account)});
    // The index entry decides who has the address, also between processes on
    // one database: a sign-up that loses takes its account back.
    if (!store_.setIf(emails, {key, {{"uid", account.uid}}}, std::nullopt)) {
        store_.remove(accounts, account.uid);
        return std::nullopt;
    }
    return account;
}

NewSession Accounts::createGuest(long long now, long long sessionExpiresAt) {
    // The plain refresh token exists only in the returned value. The store gets its hash, so a
    // lost token cannot be recovered.
    NewSession guest{{randomToken(21), "anonymous", "", "", "", false, now}, randomToken(32)};
    store_.setAll({{accounts, {guest.account.uid, toFields(guest.account)}},
                   {sessions, sessionDocument(guest.refreshToken, guest.account.uid, now,
                                              sessionExpiresAt)}});
    return guest;
}

Accounts::LinkResult Accounts::linkEmail(const std::string& uid, const std::string& email,
                                         const std::string& passwordHash,
                                         const std::string& displayName) {
    auto stored = store_.get(accounts, uid);
    if (!stored)
        return LinkResult::Gone;
    if (fromDocument(*stored).provider != "anonymous")
        return LinkResult::NotAGuest;
    std::string key = emailKey(email);
    if (!store_.setIf(emails, {key, {{"uid", uid}}}, std::nullopt))
        return LinkResult::EmailInUse;
    // Starting from the stored record keeps the uid, the creation time and the admin flag.
    Account linked = fromDocument(*stored);
    linked.provider = "password";
    linked.email = email;
    linked.passwordHash = passwordHash;
    // An empty name means none was given, and the guest keeps the one it had.
    if (!displayName.empty())
        linked.displayName = displayName;
    // Written only over the guest record that was read: of two links racing
    // for one guest, the loser gives its address back.
    if (!store_.setIf(accounts, {uid, toFields(linked)}, stored)) {
        // Naming the uid limits the removal to the entry this call made. A record that still
        // exists has changed since it was read, and one that does not was deleted meanwhile.
        store_.removeIf(emails, {key, {{"uid", uid}}});
        return store_.exists(accounts, uid) ? LinkResult::NotAGuest : LinkResult::Gone;
    }
    // The guest's refresh tokens stop working here, so the caller has to open a new session for
    // the user.
    removeSessions(uid);
    return LinkResult::Linked;
}

std::optional<Account> Accounts::findByEmail(const std::string& email) {
    auto index = store_.get(emails, emailKey(email));
    if (!index)
        return std::nullopt;
    // An entry without a uid, or one whose account is gone, gives an empty result like an unknown
    // address.
    return get(index->fields.value("uid", ""));
}

std::optional<Account> Accounts::get(const std::string& uid) {
    if (uid.empty())
        return std::nullopt;
    auto doc = store_.get(accounts, uid);
    return doc ? std::optional(fromDocument(*doc)) : std::nullopt;
}

bool Accounts::setDisplayName(const std::string& uid, const std::string& displayName) {
    return store_.update(accounts, uid, {{"displayName", displayName}});
}

// The account goes last because its record holds the address needed to find the index entry. If an
// earlier step throws, the record is still there and the removal can be repeated.
bool Accounts::remove(const std::string& uid) {
    auto account = get(uid);
    if (!account)
        return false;
    removeSessions(uid);
    if (!account->email.empty())
        store_.remove(emails, emailKey(account->email));
    return store_.remove(accounts, uid);
}

bool Accounts::grantAdmin(const std::string& email) {
    auto account = findByEmail(email);
    return account && store_.update(accounts, account->uid, {{"admin", true}});
}

// Reads the record at each call, so a grant counts without a new sign-in.
bool Accounts::isAdmin(const std::string& uid) {
    auto account = get(uid);
    return account && account->admin;
}

std::string Accounts::openSession(const std::string& uid, long long authTime, long long expiresAt) {
    std::string token = randomToken(32);
    store_.set(sessions, sessionDocument(token, uid, authTime, expiresAt));
    return token;
}

std::optional<Session> Accounts::findSession(const std::string& refreshToken, long long now) {
    if (refreshToken.empty())
        return std::nullopt;
    auto doc = store_.get(sessions, sha256Hex(refreshToken));
    if (!doc)
        return std::nullopt;
    Session session{doc->fields.value("uid", ""), doc->fields.value("authTime", 0LL),
                    doc->fields.value("expiresAt", 0LL)};
    // The last second is excluded: a session with expiresAt 1000 is refused when now is 1000.
    // Expired sessions are cleared away when someone presents their token.
    if (session.expiresAt <= now) {
        store_.remove(sessions, doc->id);
        return std::nullopt;
    }
    return session;
}

void Accounts::removeSessions(const std::string& uid) {
    for (const auto& session : store_.query({.collection = sessions, .where = {{"uid", uid}}}))
        store_.remove(sessions, session.id);
}

void Accounts::closeSession(const std::string& refreshToken) {
    if (!refreshToken.empty())
        store_.remove(sessions, sha256Hex(refreshToken));
}

} // namespace tavelo::cloud
