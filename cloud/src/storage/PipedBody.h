#pragma once

// A reply body that a thread of its own produces while the server sends it:
// the thread reads the next pieces from the store while the last ones go to
// the client, and waits once a few are queued, so a slow client holds a few
// pieces in memory rather than the object. When the reply goes away (the
// client left) the producer's next hand-over throws PipeClosed and its
// thread ends.

#include "mureva/common/Http.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavelo::cloud {

class PipeClosed : public std::runtime_error {
public:
    PipeClosed()
        : std::runtime_error("the reply was dropped") {}
};

class PipedBody : public mureva::common::BodySource {
public:
    // What the producer does with the pipe's end: hands over pieces in order.
    using Push = std::function<void(std::string_view piece)>;
    enum class Outcome { Complete, Absent }; // what the producer found

    // Runs `produce` on a thread of its own and waits for its first piece or
    // its end. nullptr when it returned Absent before any piece; rethrows
    // what it threw before any piece.
    static std::shared_ptr<PipedBody> start(std::uint64_t size,
                                            std::function<Outcome(const Push&)> produce);
    ~PipedBody() override;

    std::uint64_t size() const override { return size_; }
    void pull(Deliver deliver) override;

    struct Pipe;

private:
    PipedBody(std::uint64_t size, std::shared_ptr<Pipe> pipe);

    std::uint64_t size_;
    std::shared_ptr<Pipe> pipe_;
};

} // namespace tavelo::cloud
