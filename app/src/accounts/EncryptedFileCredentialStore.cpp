/*
 * Keeps the app's secrets in an encrypted file beside a separate key file, and picks between this
 * store and the desktop keyring. Nothing is cached: each lookup decrypts the whole file, and each
 * change reads all secrets, alters one and writes everything back. A file that is missing or
 * cannot be decrypted counts as an empty set of secrets. The key is created on the first write,
 * not on a read.
 */
#include "accounts/CredentialStore.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <sodium.h>

namespace Tavelo {

namespace {

constexpr char KEY_FILE[] = "credentials.key";
constexpr char SECRETS_FILE[] = "credentials.bin";

constexpr QFileDevice::Permissions OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Writes through a temporary file that is made owner-only before any byte of
// the content lands in it.
bool writeOwnerOnly(const QString& path, const QByteArray& bytes) {
    // QSaveFile replaces the target only on commit, so an interrupted write leaves the previous
    // file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(OWNER_ONLY);
    file.write(bytes);
    // commit() also reports an earlier failed write. The permissions are applied again to the
    // final path, and failing to do so counts as a failed write.
    return file.commit() && QFile::setPermissions(path, OWNER_ONLY);
}

// None means the file could not be opened, which includes a file that does not exist yet; an empty
// file gives an empty array instead.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The secrets as one JSON object, sealed with XSalsa20-Poly1305 under a
// random key of their own: nonce || ciphertext.
class EncryptedFileCredentialStore : public CredentialStore {
public:
    explicit EncryptedFileCredentialStore(const QString& folder)
        : m_keyPath(QDir(folder).filePath(KEY_FILE))
        , m_secretsPath(QDir(folder).filePath(SECRETS_FILE)) {}

    bool store(const QString& account, const QString& secret) override {
        // Starting from the existing secrets keeps the other accounts. If the file could not be
        // read, the new file holds just this one entry.
        Json secrets = readAll();
        secrets[account.toStdString()] = secret.toStdString();
        return writeAll(secrets);
    }

    std::optional<QString> lookup(const QString& account) override {
        const Json secrets = readAll();
        std::string secret;
        if (!readJson(secrets, account.toStdString().c_str(), secret))
            return std::nullopt;
        return QString::fromStdString(secret);
    }

    bool remove(const QString& account) override {
        Json secrets = readAll();
        // An absent account counts as removed, and returning here avoids writing files or creating
        // a key for nothing.
        if (!secrets.contains(account.toStdString()))
            return true;
        secrets.erase(account.toStdString());
        return writeAll(secrets);
    }

    QString kind() const override { return QStringLiteral("encrypted-file"); }

private:
    // Returns the stored key if it has exactly the expected length. Otherwise the result is none,
    // or with create a fresh random key that replaces the file; whatever was sealed under a former
    // key can then no longer be opened.
    std::optional<QByteArray> key(bool create) {
        if (auto existing = readFile(m_keyPath);
            existing && existing->size() == crypto_secretbox_KEYBYTES)
            return existing;
        if (!create)
            return std::nullopt;
        QByteArray fresh(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
        // A key that could not be saved is not handed out, since secrets sealed with it would be
        // unreadable on the next run.
        if (!writeOwnerOnly(m_keyPath, fresh)) {
            Log::error(QStringLiteral("Credential store: cannot write its key file"),
                       Log::accounts());
            return std::nullopt;
        }
        return fresh;
    }

    Json readAll() {
        const auto sealed = readFile(m_secretsPath);
        const auto secretKey = key(false);
        if (!sealed || !secretKey)
            return Json::object();
        const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        // Guards the subtractions below against going negative. With a 24-byte nonce and a 16-byte
        // tag the minimum is 40 bytes; a 100-byte file has 76 bytes of ciphertext with tag and
        // yields 60 bytes of text.
        if (sealed->size() < overhead) {
            Log::warning(QStringLiteral("Credential store: the secrets file is damaged"),
                         Log::accounts());
            return Json::object();
        }
        const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->constData());
        const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
        const auto cipherLength = sealed->size() - crypto_secretbox_NONCEBYTES;
        std::string plain(static_cast<size_t>(cipherLength - crypto_secretbox_MACBYTES), '\0');
        // Opening checks the tag first, so a wrong key or an altered file fails here instead of
        // producing garbled JSON.
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher,
                                       static_cast<unsigned long long>(cipherLength), nonce,
                                       reinterpret_cast<const unsigned char*>(secretKey->data())) !=
            0) {
            Log::warning(QStringLiteral("Credential store: the secrets file cannot be opened"),
                         Log::accounts());
            return Json::object();
        }
        auto secrets = parseJson(plain);
        // Wipes the decrypted text from this buffer as soon as it has been parsed.
        sodium_memzero(plain.data(), plain.size());
        return secrets && secrets->is_object() ? *secrets : Json::object();
    }

    bool writeAll(const Json& secrets) {
        const auto secretKey = key(true);
        if (!secretKey)
            return false;
        std::string plain = dumpJson(secrets);
        QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES +
                                                 crypto_secretbox_MACBYTES + plain.size()),
                          Qt::Uninitialized);
        auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
        // The key is reused for every write, so each one needs a new random nonce; repeating one
        // under the same key would expose relations between the texts. It is stored in front,
        // where readAll() looks for it.
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                              nonce, reinterpret_cast<const unsigned char*>(secretKey->data()));
        sodium_memzero(plain.data(), plain.size());
        if (!writeOwnerOnly(m_secretsPath, sealed)) {
            Log::error(QStringLiteral("Credential store: cannot write the secrets file"),
                       Log::accounts());
            return false;
        }
        return true;
    }

    QString m_keyPath;
    QString m_secretsPath;
};

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::openEncryptedFile(const QString& dataFolder) {
    // sodium_init() returns 1 when the library is already initialized, so only a negative value is
    // a failure. The caller then gets a null store.
    if (sodium_init() < 0)
        return nullptr;
    return std::make_unique<EncryptedFileCredentialStore>(dataFolder);
}

std::unique_ptr<CredentialStore> CredentialStore::open(const QString& dataFolder) {
    if (qgetenv("MUREVA_CREDENTIALS") != "file") {
        // A null keyring falls through to the encrypted file, so the result is null only if that
        // cannot be opened either.
        if (auto keyring = openSecretService())
            return keyring;
    }
    return openEncryptedFile(dataFolder);
}

} // namespace Tavelo
