#pragma once

// The few object operations the storage needs, on any S3-compatible
// service: signed requests, path-style or virtual-host addressing, multipart
// uploads for large objects, and retries with growing pauses on 5xx,
// throttling replies and lost connections.

#include "mureva/common/Http.h"
#include "s3/S3Http.h"
#include "s3/S3Settings.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavelo::s3 {

// The store could not do what was asked: down, refusing the credentials, no
// such bucket, or failing after every try. The message names the store's
// reply (its error code) and never the credentials.
class StoreFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a request for `key` goes: the Host header's value and the path.
struct Address {
    std::string host;
    std::string path; // URI-encoded
};
Address addressOf(const S3Settings& settings, std::string_view key);

class S3Client {
public:
    // `now` gives the signing time; the clock when left empty.
    explicit S3Client(S3Settings settings, std::function<std::string()> amzDateNow = {});

    // Whole or not at all: once this returns the object is stored, and its
    // length is returned. A body of up to multipartThreshold bytes is held
    // and sent in one request; a larger one (known from its announced
    // length, or once that much has come) goes up in parts as they fill, so
    // no more than a part is held beyond what told it apart. A body that
    // throws (BodyCut) leaves nothing stored.
    std::uint64_t put(const std::string& key, mureva::common::BodyReader& body);
    // The object's bytes to `sink`, in order, each once; false when there is
    // no such object.
    bool get(const std::string& key, const BodySink& sink);
    // Absent objects are no error.
    void remove(const std::string& key);
    // Throws StoreFailure when the bucket cannot be used with these credentials.
    void probe();

    const S3Settings& settings() const { return settings_; }

private:
    struct Call {
        std::string method;
        std::string key; // empty: the bucket itself
        NameValues query;
        NameValues headers;
        std::string_view body;
    };
    ExchangeReply send(const Call& call, const BodySink& sink = {});
    // `held`: what was read of the body before it was known to be large.
    std::uint64_t putInParts(const std::string& key, mureva::common::BodyReader& body,
                             std::string held);

    S3Settings settings_;
    std::function<std::string()> amzDateNow_;
};

} // namespace tavelo::s3
