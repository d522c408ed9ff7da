/*
 * Keeps one document per hashed key with its failure count, last failure and lock end. Callers ask
 * waitSeconds() before an attempt and report its result afterwards; waiting is up to them, since
 * recordFailure() counts even during a lock. Times are in seconds, on the clock the caller passes
 * in.
 */
#include "auth/SignInThrottle.h"

#include "util/Crypto.h"

#include <algorithm>
#include <random>

namespace tavelo::cloud {

using documents::Document;

namespace {

constexpr const char* collection = "_signInThrottle";
constexpr int writeAttempts = 16;
constexpr std::size_t quietKeysPerSweep = 100;

long long number(const Document& doc, const char* field) {
    return doc.fields.value(field, 0LL);
}

} // namespace

SignInThrottle::SignInThrottle(documents::DocumentStore& store, Policy policy)
    : store_(store)
    , policy_(policy) {}

long long SignInThrottle::waitSeconds(const std::string& key, long long now) {
    auto entry = store_.get(collection, sha256Hex(key));
    if (!entry)
        return 0;
    if (now - number(*entry, "lastFailure") >= policy_.forgetAfterSeconds) {
        store_.removeIf(collection, *entry);
        return 0;
    }
    return std::max(0LL, number(*entry, "lockedUntil") - now);
}

void SignInThrottle::recordFailure(const std::string& key, long long now) {
    const std::string id = sha256Hex(key);
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        auto stored = store_.get(collection, id);
        // A missing or quiet entry starts again at one failure with no lock.
        const bool fresh =
            stored && now - number(*stored, "lastFailure") < policy_.forgetAfterSeconds;
        const long long failures = (fresh ? number(*stored, "failures") : 0) + 1;
        long long lockedUntil = fresh ? number(*stored, "lockedUntil") : 0;
        const long long beyond = failures - policy_.freeFailures;
        if (beyond >= 0) {
            // With freeFailures 5 and firstLockSeconds 30, the fifth failure gives 30 << 0 = 30
            // seconds and the seventh 30 << 2 = 120. Capping the shift at 20 keeps a long run of
            // failures from shifting out of range before the ceiling applies.
            long long seconds = policy_.firstLockSeconds << std::min(beyond, 20LL);
            lockedUntil = now + std::min(seconds, policy_.maxLockSeconds);
        }
        Document entry{
            id, {{"failures", failures}, {"lockedUntil", lockedUntil}, {"lastFailure", now}}};
        // A refused write means the entry changed since it was read, so the next round counts from
        // the new state.
        if (store_.setIf(collection, entry, stored))
            break;
    }
    thread_local std::minstd_rand random{std::random_device{}()};
    if (random() % 64 == 0)
        forgetQuietKeys(now);
}

void SignInThrottle::recordSuccess(const std::string& key) {
    store_.remove(collection, sha256Hex(key));
}

void SignInThrottle::forgetQuietKeys(long long now) {
    // Oldest failure first, so the first entry still fresh ends the sweep.
    for (const auto& entry : store_.query({.collection = collection,
                             .orderBy = {{.field = "lastFailure"}},
                             .limit = quietKeysPerSweep})) {
        if (now - number(entry, "lastFailure") < policy_.forgetAfterSeconds)
            break;
        store_.removeIf(collection, entry);
    }
}

} // namespace tavelo::cloud
