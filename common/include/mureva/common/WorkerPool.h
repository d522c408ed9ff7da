#pragma once

// A fixed set of threads running queued jobs in order of arrival, so that
// blocking work (database, files) stays off the network threads. The queue
// is bounded: submit() refuses work beyond it instead of growing without end.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mureva::common {

class WorkerPool {
public:
    WorkerPool(std::size_t threads, std::size_t maxQueued);
    ~WorkerPool(); // runs what is queued, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping.
    bool submit(std::function<void()> job);
    std::size_t queued() const;
    // Runs what is queued, then joins; later submits are refused.
    void stop();

private:
    void run();

    std::size_t maxQueued_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace mureva::common
