#include "auth/VerifiedTokens.h"

namespace tavelo::cloud {

VerifiedTokens::VerifiedTokens(std::size_t capacity)
    : capacity_(capacity) {}

std::optional<IdClaims> VerifiedTokens::find(const std::string& token,
                                             std::uint64_t keyGeneration) const {
    std::lock_guard lock(mutex_);
    auto found = tokens_.find(token);
    if (found == tokens_.end() || found->second.keyGeneration != keyGeneration)
        return std::nullopt;
    return found->second.claims;
}

void VerifiedTokens::remember(const std::string& token, const IdClaims& claims,
                              std::uint64_t keyGeneration, long long now) {
    std::lock_guard lock(mutex_);
    if (tokens_.size() >= capacity_)
        makeRoom(now);
    tokens_.insert_or_assign(token, Remembered{claims, keyGeneration});
}

// Sweeping the expired tokens walks them all, so it runs at most once a
// second; in between, a full table gives up an arbitrary entry.
void VerifiedTokens::makeRoom(long long now) {
    if (now != lastSweep_) {
        lastSweep_ = now;
        std::erase_if(tokens_,
                      [now](const auto& entry) { return entry.second.claims.expiresAt <= now; });
    }
    while (tokens_.size() >= capacity_)
        tokens_.erase(tokens_.begin());
}

} // namespace tavelo::cloud
