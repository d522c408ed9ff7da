#pragma once

// Slows down password guessing: a key (an account or a client address) may
// fail a number of times; the failure that reaches that number locks the key
// out, and each further one for twice as long as before, up to a ceiling. A success clears it,
// and so does a quiet period.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavelo::cloud {

class SignInThrottle {
public:
    struct Policy {
        int freeFailures;
        long long firstLockSeconds;
        long long maxLockSeconds;
        long long forgetAfterSeconds;
    };
    explicit SignInThrottle(Policy policy);

    // Seconds until the key may try again; 0 when it may now.
    long long waitSeconds(const std::string& key, long long now);
    void recordFailure(const std::string& key, long long now);
    void recordSuccess(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        long long lockedUntil = 0;
        long long lastFailure = 0;
    };
    Policy policy_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace tavelo::cloud
