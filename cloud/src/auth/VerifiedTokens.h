#pragma once

// ID tokens whose signature has been checked, remembered with their claims
// so that the next request with the same token skips the signature check.
// Keyed by the whole token text: a token differing in any byte (another
// signature, a forged claim) is not found and is checked in full. Expiry is
// still decided on every use, and a token remembered under another
// generation of the signing keys is checked in full again. At most `capacity` tokens are kept;
// beyond that the expired ones go first, then any.

#include "auth/TokenSigner.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavelo::cloud {

class VerifiedTokens {
public:
    explicit VerifiedTokens(std::size_t capacity);

    std::optional<IdClaims> find(const std::string& token, std::uint64_t keyGeneration) const;
    void remember(const std::string& token, const IdClaims& claims, std::uint64_t keyGeneration,
                  long long now);

private:
    void makeRoom(long long now);

    std::size_t capacity_;
    mutable std::mutex mutex_;
    struct Remembered {
        IdClaims claims;
        std::uint64_t keyGeneration = 0;
    };
    std::unordered_map<std::string, Remembered> tokens_;
    long long lastSweep_ = 0;
};

} // namespace tavelo::cloud
