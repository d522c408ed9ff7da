#include "auth/VerifiedTokens.h"

namespace tavelo::cloud {

VerifiedTokens::VerifiedTokens(std::size_t capacity)
    : capacity_(capacity) {}

std::optional<IdClaims> VerifiedTokens::find(const std::string& token) const {
    std::lock_guard lock(mutex_);
    auto found = tokens_.find(token);
    if (found == tokens_.end())
        return std::nullopt;
    return found->second;
}

void VerifiedTokens::remember(const std::string& token, const IdClaims& claims, long long now) {
    std::lock_guard lock(mutex_);
    if (tokens_.size() >= capacity_)
        makeRoom(now);
    tokens_.emplace(token, claims);
}

// Sweeping the expired tokens walks them all, so it runs at most once a
// second; in between, a full table gives up an arbitrary entry.
void VerifiedTokens::makeRoom(long long now) {
    if (now != lastSweep_) {
        lastSweep_ = now;
        std::erase_if(tokens_, [now](const auto& entry) { return entry.second.expiresAt <= now; });
    }
    while (tokens_.size() >= capacity_)
        tokens_.erase(tokens_.begin());
}

} // namespace tavelo::cloud
