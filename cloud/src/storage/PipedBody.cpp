#include "storage/PipedBody.h"

#include <thread>
#include <vector>

namespace tavelo::cloud {

namespace {

// Bytes waiting for the client before the producer waits too.
constexpr std::size_t queueLimit = 2u << 20;

} // namespace

struct PipedBody::Pipe {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queued;
    std::size_t queuedBytes = 0;
    // Pieces' buffers handed back, used again: a download allocates its
    // few buffers once rather than one per piece.
    std::vector<std::string> spare;
    std::string current; // the piece handed to the server, valid until its next pull
    Deliver waiting;     // a pull that found nothing queued
    bool begun = false;  // a piece arrived or the producer ended
    bool ended = false;
    bool absent = false;
    bool closed = false; // the reply went away
    std::exception_ptr failure;

    void push(std::string_view piece) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return closed || queuedBytes < queueLimit; });
        if (closed)
            throw PipeClosed();
        begun = true;
        if (waiting) {
            current.assign(piece);
            Deliver deliver = std::move(waiting);
            waiting = nullptr;
            lock.unlock();
            deliver(current);
            return;
        }
        std::string bytes;
        if (!spare.empty()) {
            bytes = std::move(spare.back());
            spare.pop_back();
        }
        bytes.assign(piece);
        queued.push_back(std::move(bytes));
        queuedBytes += piece.size();
        changed.notify_all();
    }

    void end(bool wasAbsent, std::exception_ptr error) {
        std::unique_lock lock(mutex);
        begun = ended = true;
        absent = wasAbsent;
        failure = error;
        changed.notify_all();
        // A pull still waiting wants bytes beyond the end: the body is short.
        Deliver deliver = std::move(waiting);
        waiting = nullptr;
        lock.unlock();
        if (deliver)
            deliver(std::nullopt);
    }
};

std::shared_ptr<PipedBody> PipedBody::start(std::uint64_t size,
                                            std::function<Outcome(const Push&)> produce) {
    auto pipe = std::make_shared<Pipe>();
    // The thread shares only the pipe, so it may outlive the reply.
    std::thread([pipe, produce = std::move(produce)] {
        try {
            Outcome outcome = produce([&pipe](std::string_view piece) { pipe->push(piece); });
            pipe->end(outcome == Outcome::Absent, nullptr);
        } catch (const PipeClosed&) {
            pipe->end(false, nullptr);
        } catch (...) {
            pipe->end(false, std::current_exception());
        }
    }).detach();

    std::unique_lock lock(pipe->mutex);
    pipe->changed.wait(lock, [&] { return pipe->begun; });
    if (pipe->queued.empty() && pipe->ended) {
        if (pipe->failure)
            std::rethrow_exception(pipe->failure);
        if (pipe->absent)
            return nullptr;
    }
    lock.unlock();
    return std::shared_ptr<PipedBody>(new PipedBody(size, std::move(pipe)));
}

PipedBody::PipedBody(std::uint64_t size, std::shared_ptr<Pipe> pipe)
    : size_(size)
    , pipe_(std::move(pipe)) {}

PipedBody::~PipedBody() {
    std::lock_guard lock(pipe_->mutex);
    pipe_->closed = true;
    pipe_->waiting = nullptr;
    pipe_->changed.notify_all();
}

void PipedBody::pull(Deliver deliver) {
    std::unique_lock lock(pipe_->mutex);
    if (!pipe_->queued.empty()) {
        pipe_->spare.push_back(std::move(pipe_->current));
        pipe_->current = std::move(pipe_->queued.front());
        pipe_->queued.pop_front();
        pipe_->queuedBytes -= pipe_->current.size();
        pipe_->changed.notify_all();
        lock.unlock();
        return deliver(pipe_->current);
    }
    if (pipe_->ended) {
        lock.unlock();
        return deliver(std::nullopt);
    }
    pipe_->waiting = std::move(deliver);
}

} // namespace tavelo::cloud
