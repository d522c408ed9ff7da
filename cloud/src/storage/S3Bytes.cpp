/*
 * Maps the byte-store operations onto an S3 client, each object's key being the settings' prefix
 * followed by its name. Writes and removals run on the caller's thread, while a read runs on a
 * PipedBody thread that pushes the GET's pieces as the reply takes them. A StoreFailure reaching
 * the caller becomes StorageUnavailable, which the routes turn into a 503. Health checks use a
 * second, impatient client and report a failure as text instead of throwing.
 */
#include "storage/S3Bytes.h"

#include "mureva/common/HostPort.h"
#include "mureva/common/Log.h"
#include "storage/PipedBody.h"

namespace tavelo::cloud {

namespace {

// Caps the timeout rather than setting it: 10000 ms becomes 3000, while a configured 1000 stays
// 1000.
s3::S3Settings quickLook(s3::S3Settings settings) {
    settings.attempts = 1;
    settings.timeout = std::min(settings.timeout, std::chrono::milliseconds(3000));
    return settings;
}

template <typename Step>
auto unavailableOnFailure(Step step) {
    try {
        return step();
    } catch (const s3::StoreFailure& failure) {
        throw StorageUnavailable(failure.what());
    }
}

} // namespace

// client_ is declared before probe_, so it is built from the settings before they are moved from.
// Swapping the two members would leave client_ with emptied settings.
S3Bytes::S3Bytes(s3::S3Settings settings)
    : client_(std::make_shared<s3::S3Client>(settings))
    , probe_(quickLook(std::move(settings))) {}

std::string S3Bytes::keyOf(const std::string& name) const {
    return client_->settings().prefix + name;
}

std::uint64_t S3Bytes::write(const std::string& name, mureva::common::BodyReader& body) {
    return unavailableOnFailure([&] { return client_->put(keyOf(name), body); });
}

std::shared_ptr<mureva::common::BodySource> S3Bytes::open(const std::string& name,
                                                          std::uint64_t size) {
    return unavailableOnFailure([&] {
        // The lambda owns copies of the client pointer and the key, because its thread may still
        // run after this object is gone. start returns nullptr for an absent object and rethrows
        // an early failure here, inside the translation.
        return PipedBody::start(size,
                                [client = client_, key = keyOf(name)](const PipedBody::Push& push) {
                                    return client->get(key, push) ? PipedBody::Outcome::Complete
                                                                  : PipedBody::Outcome::Absent;
                                });
    });
}

void S3Bytes::remove(const std::string& name) {
    unavailableOnFailure([&] { client_->remove(keyOf(name)); });
}

std::optional<std::string> S3Bytes::problem() {
    std::optional<std::string> reason;
    try {
        probe_.probe();
    } catch (const s3::StoreFailure& failure) {
        reason = failure.what();
    }
    const int healthy = reason ? 0 : 1;
    // The exchange lets just one of several concurrent checks log a change. The initial -1 equals
    // neither state, so the first check logs too.
    if (lastHealthy_.exchange(healthy) != healthy) {
        if (reason)
            mureva::common::logError("tavelo.storage", "object store unavailable")
                .field("store", where())
                .field("reason", *reason);
        else
            mureva::common::logInfo("tavelo.storage", "object store available")
                .field("store", where());
    }
    return reason;
}

std::string S3Bytes::where() const {
    const s3::S3Settings& settings = client_->settings();
    return std::string("s3 ") + (settings.endpoint.tls ? "https://" : "http://") +
           mureva::common::bracketedHost(settings.endpoint.host) + ":" + settings.endpoint.port +
           " bucket " + settings.bucket;
}

} // namespace tavelo::cloud
