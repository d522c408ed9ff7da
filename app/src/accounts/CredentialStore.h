#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace Tavelo {

// Protected storage for the few secrets the app keeps between runs (the
// remembered password, the session's refresh token), filed under an account
// name. Main thread only.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual bool store(const QString& account, const QString& secret) = 0;
    virtual std::optional<QString> lookup(const QString& account) = 0;
    virtual bool remove(const QString& account) = 0;
    // "secret-service" or "encrypted-file", for the log.
    virtual QString kind() const = 0;

    // The desktop's Secret Service when a keyring answers, else an encrypted
    // file in `dataFolder` readable only by the user. $MUREVA_CREDENTIALS=file
    // skips the keyring.
    static std::unique_ptr<CredentialStore> open(const QString& dataFolder);
    static std::unique_ptr<CredentialStore> openEncryptedFile(const QString& dataFolder);
    // None when no keyring is reachable.
    static std::unique_ptr<CredentialStore> openSecretService();
};

} // namespace Tavelo
