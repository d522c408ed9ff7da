/*
 * Loads the signing keys from their file into immutable KeySets and swaps in a new set when the
 * file's size or write time changes. Callers share ownership of a set, so one they hold stays
 * usable after a reload. The mutex guards the cached set and what is known of the file; rotate()
 * touches only the file, and running instances pick the change up through keys().
 */
#include "auth/SigningKeys.h"

#include "mureva/common/Log.h"
#include "util/Crypto.h"
#include "util/SecretFile.h"

#include <fstream>
#include <sodium.h>
#include <stdexcept>

namespace tavelo::cloud {

namespace {

constexpr std::size_t keysKept = 2;

std::string newSecret() {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    std::string secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(publicKey, reinterpret_cast<unsigned char*>(secret.data()));
    return secret;
}

std::string readKeys(const std::filesystem::path& file) {
    return readOrCreateSecretRecords(file, crypto_sign_SECRETKEYBYTES, keysKept, newSecret);
}

std::shared_ptr<const KeySet> parse(const std::string& bytes, std::uint64_t generation = 0) {
    auto set = std::make_shared<KeySet>();
    set->generation = generation;
    // A file of 128 bytes gives two keys, at offsets 0 and 64. In each, the public key follows the
    // 32-byte seed, and the id is the first 16 hex digits of its SHA-256, so every instance
    // derives the same id.
    for (std::size_t at = 0; at < bytes.size(); at += crypto_sign_SECRETKEYBYTES) {
        SigningKey key;
        key.secret = bytes.substr(at, crypto_sign_SECRETKEYBYTES);
        key.publicKey = key.secret.substr(crypto_sign_SEEDBYTES);
        key.keyId = sha256Hex(key.publicKey).substr(0, 16);
        set->keys.push_back(std::move(key));
    }
    return set;
}

} // namespace

const SigningKey* KeySet::find(const std::string& keyId) const {
    for (const auto& key : keys)
        if (key.keyId == keyId)
            return &key;
    return nullptr;
}

SigningKeys::SigningKeys(std::filesystem::path file)
    : file_(std::move(file)) {
    ensureSodium();
    keys_ = parse(readKeys(file_));
    state_ = stateOf(file_);
    lookedAt_ = std::chrono::steady_clock::now();
}

SigningKeys::FileState SigningKeys::stateOf(const std::filesystem::path& file) {
    // With an error code, a missing file yields a comparable state instead of an exception.
    std::error_code error;
    FileState state{std::filesystem::file_size(file, error), {}};
    state.written = std::filesystem::last_write_time(file, error);
    return state;
}

std::shared_ptr<const KeySet> SigningKeys::keys(bool lookNow) const {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!lookNow && now - lookedAt_ < std::chrono::seconds(1))
        return keys_;
    lookedAt_ = now;
    // Taken before the file is read: if it is replaced in between, the recorded state is the older
    // one and the next look reads again.
    const FileState state = stateOf(file_);
    if (state == state_)
        return keys_;
    try {
        keys_ = parse(readKeys(file_), ++generation_);
        // Reached only after a successful read, so a failed one is tried again at the next look.
        state_ = state;
        mureva::common::logInfo("tavelo.auth", "signing keys read")
            .field("current", keys_->current().keyId)
            .field("keys", int(keys_->keys.size()));
    } catch (const std::exception& error) {
        // Keep signing with what was read before rather than with nothing.
        mureva::common::logError("tavelo.auth", "signing keys unreadable")
            .field("reason", error.what());
    }
    return keys_;
}

std::string SigningKeys::rotate(const std::filesystem::path& file) {
    ensureSodium();
    const std::string stored = readKeys(file);
    const std::string secret = newSecret();
    // The new key goes first because the first record is the one that signs; only the first stored
    // record is kept behind it.
    replaceSecretFile(file, secret + stored.substr(0, crypto_sign_SECRETKEYBYTES));
    return parse(secret)->current().keyId;
}

} // namespace tavelo::cloud
