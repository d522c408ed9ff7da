#pragma once

// Where the objects' bytes are kept: a folder of this machine or an
// S3-compatible service. The records that name them stay in the document
// store (ObjectStore); a backend only keeps bytes under names it is given.

#include "mureva/common/Http.h"

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavelo::cloud {

// The bytes' store cannot be used now: the server answers 503 while it lasts.
class StorageUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ObjectBytes {
public:
    virtual ~ObjectBytes() = default;

    // Stores the body whole under `name` before it returns, reading it piece
    // by piece, and returns its length. Throws otherwise (BodyCut when the
    // body ends early), and then nothing is stored under `name`.
    virtual std::uint64_t write(const std::string& name, mureva::common::BodyReader& body) = 0;
    // The bytes stored under `name`, to be sent piece by piece; nullptr when
    // nothing is stored there. `size` is what its record says.
    virtual std::shared_ptr<mureva::common::BodySource> open(const std::string& name,
                                                             std::uint64_t size) = 0;
    // Nothing stored under `name` is no error.
    virtual void remove(const std::string& name) = 0;
    // At start: puts aside what no record names (`named`), where that is safe.
    virtual void sweep(const std::set<std::string>& named) = 0;
    // Why the store cannot be used now; nullopt when it can.
    virtual std::optional<std::string> problem() = 0;
    // Where the bytes go, for the start's log line ("folder", "s3 ...").
    virtual std::string where() const = 0;
};

} // namespace tavelo::cloud
