#pragma once

// The Ed25519 keys of the ID tokens, in one owner-only file that every
// instance of a service reads (a shared keys folder): the current key, which
// signs, then the previous one, which still verifies the tokens it signed,
// so a rotation signs nobody out. The file holds 64 bytes (seed and public
// key) for each. A rotation replaces the file at once; every instance
// notices the change within a second, and at once when a token names a key
// it does not know.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavelo::cloud {

struct SigningKey {
    std::string secret;    // 64 bytes: seed and public key
    std::string publicKey; // 32 bytes
    std::string keyId;
};

struct KeySet {
    std::vector<SigningKey> keys; // the current first, then the previous one when there is one
    // Grows with every set read after the first: what was verified under an
    // older set is checked again, since its key may have been retired.
    std::uint64_t generation = 0;

    const SigningKey& current() const { return keys.front(); }
    const SigningKey* find(const std::string& keyId) const;
};

class SigningKeys {
public:
    // Creates the file with one new key when it does not exist.
    explicit SigningKeys(std::filesystem::path file);

    // The keys as the file holds them, looked at again when a second has
    // passed or when `lookNow`.
    std::shared_ptr<const KeySet> keys(bool lookNow = false) const;

    // Makes a new current key and keeps the current one as the previous;
    // the one before that stops verifying. Returns the new key's id.
    static std::string rotate(const std::filesystem::path& file);

private:
    struct FileState {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        bool operator==(const FileState&) const = default;
    };
    static FileState stateOf(const std::filesystem::path& file);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const KeySet> keys_;
    mutable FileState state_;
    mutable std::chrono::steady_clock::time_point lookedAt_;
    mutable std::uint64_t generation_ = 0;
};

} // namespace tavelo::cloud
