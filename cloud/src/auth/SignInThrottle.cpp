#include "auth/SignInThrottle.h"

#include <algorithm>

namespace tavelo::cloud {

SignInThrottle::SignInThrottle(Policy policy)
    : policy_(policy) {}

long long SignInThrottle::waitSeconds(const std::string& key, long long now) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end())
        return 0;
    if (now - found->second.lastFailure >= policy_.forgetAfterSeconds) {
        entries_.erase(found);
        return 0;
    }
    return std::max(0LL, found->second.lockedUntil - now);
}

void SignInThrottle::recordFailure(const std::string& key, long long now) {
    std::lock_guard lock(mutex_);
    // Bounded memory under a flood of distinct keys: forget the quiet ones.
    if (entries_.size() > 100'000)
        std::erase_if(entries_, [&](const auto& item) {
            return now - item.second.lastFailure >= policy_.forgetAfterSeconds;
        });
    Entry& entry = entries_[key];
    ++entry.failures;
    entry.lastFailure = now;
    int beyond = entry.failures - policy_.freeFailures;
    if (beyond >= 0) {
        long long seconds = policy_.firstLockSeconds << std::min(beyond, 20);
        entry.lockedUntil = now + std::min(seconds, policy_.maxLockSeconds);
    }
}

void SignInThrottle::recordSuccess(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

} // namespace tavelo::cloud
