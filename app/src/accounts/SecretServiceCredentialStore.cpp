/*
 * Keeps each account's secret in the desktop keyring through libsecret, found again by the account
 * name. openSecretService hands out a store only after a trial lookup was answered, and null
 * otherwise, so its caller must handle null. The calls are synchronous and block until the service
 * replies.
 */
#include "accounts/CredentialStore.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

namespace Tavelo {

namespace {

const SecretSchema* schema() {
    // Entries are matched by schema name and account attribute, so changing either leaves stored
    // secrets unfound. The null name ends the attribute list.
    static const SecretSchema credentials = {
        "app.mureva.Credential",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &credentials;
}

class SecretServiceCredentialStore : public CredentialStore {
public:
    bool store(const QString& account, const QString& secret) override {
        GError* error = nullptr;
        const QByteArray label = QStringLiteral("Mureva: %1").arg(account).toUtf8();
        // An entry with the same account is replaced. The temporary byte arrays live until the
        // call returns, and the last null ends the attribute list.
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.toUtf8().constData(),
            nullptr, &error, "account", account.toUtf8().constData(), nullptr);
        // finish comes first so that it runs, and frees an error, whatever stored says.
        return finish(error) && stored;
    }

    std::optional<QString> lookup(const QString& account) override {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account",
                                                    account.toUtf8().constData(), nullptr);
        // A null secret without an error means no such entry; the caller gets the same empty
        // result for a failure.
        if (!finish(error) || !secret)
            return std::nullopt;
        QString value = QString::fromUtf8(secret);
        secret_password_free(secret);
        return value;
    }

    bool remove(const QString& account) override {
        GError* error = nullptr;
        // The result, which tells whether anything was removed, is ignored: removing an unknown
        // account counts as success.
        secret_password_clear_sync(schema(), nullptr, &error, "account",
                                   account.toUtf8().constData(), nullptr);
        return finish(error);
    }

    QString kind() const override { return QStringLiteral("secret-service"); }

private:
    // Frees the error it is given, so the caller must not use it afterwards.
    static bool finish(GError* error) {
        if (!error)
            return true;
        g_error_free(error);
        return false;
    }
};

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::openSecretService() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    // A lookup that the keyring answers (found or not) proves it reachable.
    GError* error = nullptr;
    gchar* probe =
        secret_password_lookup_sync(schema(), nullptr, &error, "account", "mureva-probe", nullptr);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    if (probe)
        secret_password_free(probe);
    return std::make_unique<SecretServiceCredentialStore>();
}

} // namespace Tavelo
