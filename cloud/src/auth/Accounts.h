#pragma once

// Accounts, the e-mail index and refresh sessions, kept in internal
// collections of the document store (so they follow it to PostgreSQL).
// Internal collection names start with '_'; the document routes never
// reach them. Refresh tokens are stored only as their SHA-256.

#include "DocumentStore.h"

#include <optional>
#include <string>

namespace tavelo::cloud {

struct Account {
    std::string uid;
    std::string provider; // "password" or "anonymous"
    std::string email;    // as typed at sign-up; empty for guests
    std::string displayName;
    std::string passwordHash;
    bool admin = false;
    long long createdAt = 0;
};

struct Session {
    std::string uid;
    long long authTime = 0;
    long long expiresAt = 0;
};

struct NewSession {
    Account account;
    std::string refreshToken;
};

// The form e-mail addresses are compared in everywhere (accounts, sign-in and
// its throttle): ASCII letters folded to lower case. Accounts keep the
// address as it was typed, for display.
std::string emailIdentity(const std::string& email);

class Accounts {
public:
    explicit Accounts(documents::DocumentStore& store);

    // Empty when another account holds the e-mail address.
    std::optional<Account> createPasswordAccount(const std::string& email,
                                                 const std::string& passwordHash,
                                                 const std::string& displayName, long long now);
    // A guest account and its first session, stored together.
    NewSession createGuest(long long now, long long sessionExpiresAt);
    enum class LinkResult { Linked, EmailInUse, NotAGuest, Gone };
    // Turns a guest into an e-mail account under the same uid, so whatever
    // the guest made stays theirs; the guest's refresh sessions are closed.
    LinkResult linkEmail(const std::string& uid, const std::string& email,
                         const std::string& passwordHash, const std::string& displayName);
    std::optional<Account> findByEmail(const std::string& email);
    std::optional<Account> get(const std::string& uid);
    bool setDisplayName(const std::string& uid, const std::string& displayName);
    // The account, its e-mail index entry and its sessions.
    bool remove(const std::string& uid);
    bool grantAdmin(const std::string& email);
    bool isAdmin(const std::string& uid);

    std::string openSession(const std::string& uid, long long authTime, long long expiresAt);
    std::optional<Session> findSession(const std::string& refreshToken, long long now);
    void closeSession(const std::string& refreshToken);

private:
    void removeSessions(const std::string& uid);

    documents::DocumentStore& store_;
};

} // namespace tavelo::cloud
