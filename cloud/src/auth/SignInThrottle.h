#pragma once

// Slows down password guessing: a key (an account or a client address) may
// fail a number of times; the failure that reaches that number locks the key
// out, and each further one for twice as long as before, up to a ceiling. A
// success clears it, and so does a quiet period.
//
// The counts live in the document store, so every instance serving the same
// database sees the same ones: spreading guesses over instances gains
// nothing. Each count is changed by compare-and-set, so failures recorded at
// once on several instances all count. Keys are stored as their SHA-256.

#include "DocumentStore.h"

#include <string>

namespace tavelo::cloud {

class SignInThrottle {
public:
    struct Policy {
        int freeFailures;
        long long firstLockSeconds;
        long long maxLockSeconds;
        long long forgetAfterSeconds;
    };
    SignInThrottle(documents::DocumentStore& store, Policy policy);

    // Seconds until the key may try again; 0 when it may now.
    long long waitSeconds(const std::string& key, long long now);
    void recordFailure(const std::string& key, long long now);
    void recordSuccess(const std::string& key);

private:
    // Removes some of the counts gone quiet, so a flood of distinct keys
    // does not grow the collection without bound.
    void forgetQuietKeys(long long now);

    documents::DocumentStore& store_;
    Policy policy_;
};

} // namespace tavelo::cloud
