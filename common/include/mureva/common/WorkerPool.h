#pragma once

// A fixed set of threads running queued jobs in order of arrival, so that
// blocking work (database, files) stays off the network threads. The queue
// is bounded: submit() refuses work beyond it instead of growing without end.
//
// A pool may also let a few callers run a job on their own thread
// (runHereOrSubmit): handing a short job to another thread and its result
// back costs two thread switches, often more than the job itself. Only as
// many callers as the pool allows do so at once, so a caller that serves
// other work too (a network thread) keeps threads free for it however slow
// the jobs are; the rest are queued as by submit().

#include <atomic>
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
    // `runHere`: how many callers may run a job on their own thread at once.
    WorkerPool(std::size_t threads, std::size_t maxQueued, std::size_t runHere = 0);
    ~WorkerPool(); // runs what is queued, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping.
    bool submit(std::function<void()> job);
    // Runs the job now on the calling thread when fewer than `runHere`
    // callers are doing so, else submit()s it. False as submit() is.
    bool runHereOrSubmit(std::function<void()> job);
    std::size_t queued() const;
    // Runs what is queued, then joins; later submits are refused.
    void stop();

private:
    void run();

    std::size_t maxQueued_;
    std::size_t runHere_;
    std::atomic<std::size_t> runningHere_{0};
    std::atomic<bool> refusing_{false}; // stopping_, read without the lock
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace mureva::common
