#pragma once

// Objects' bytes in a bucket of an S3-compatible service, each under the
// settings' prefix and the name its record gives.

#include "s3/S3Client.h"
#include "storage/ObjectBytes.h"

#include <atomic>

namespace tavelo::cloud {

class S3Bytes : public ObjectBytes {
public:
    explicit S3Bytes(s3::S3Settings settings);

    std::uint64_t write(const std::string& name, mureva::common::BodyReader& body) override;
    // Streams the object's GET through to the client; the store's failures
    // before the first byte throw StorageUnavailable, later ones cut the reply short.
    std::shared_ptr<mureva::common::BodySource> open(const std::string& name,
                                                     std::uint64_t size) override;
    void remove(const std::string& name) override;
    // Puts nothing aside: other instances share the bucket, and any of them
    // may be between an object's bytes and its record right now.
    void sweep(const std::set<std::string>&) override {}
    // One quick look at the bucket, without retries; logs when the answer changes.
    std::optional<std::string> problem() override;
    std::string where() const override;

private:
    std::string keyOf(const std::string& name) const;

    // Shared with the threads of downloads, which may outlive this object.
    std::shared_ptr<s3::S3Client> client_;
    s3::S3Client probe_; // one try, short timeout: for health checks
    std::atomic<int> lastHealthy_{-1};
};

} // namespace tavelo::cloud
