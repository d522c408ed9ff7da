#pragma once

// Bytes already in memory, read as a body of one piece: for objects the
// server makes itself (the catalog's pictures).

#include "mureva/common/Http.h"

namespace tavelo::cloud {

class WholeBody : public mureva::common::BodyReader {
public:
    explicit WholeBody(std::string_view bytes)
        : bytes_(bytes) {}

    std::optional<std::uint64_t> announcedSize() const override { return bytes_.size(); }
    std::string_view next() override { return std::exchange(bytes_, {}); }

private:
    std::string_view bytes_;
};

} // namespace tavelo::cloud
