/*
 * Runs jobs on a fixed set of threads fed from one bounded queue, or on the caller's own thread
 * while few enough callers are doing so. submit() queues under the mutex and wakes one worker,
 * which takes the job in run() and executes it with the lock released. After stop() new jobs are
 * refused, but those already queued still run before the threads are joined.
 */
#include "mureva/common/WorkerPool.h"

#include "mureva/common/Log.h"

namespace mureva::common {

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxQueued, std::size_t runHere)
    : maxQueued_(maxQueued)
    , runHere_(runHere) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || jobs_.size() >= maxQueued_)
            return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

static void runCaught(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& error) {
        logError("worker", "job failed").field("error", error.what());
    }
}

bool WorkerPool::runHereOrSubmit(std::function<void()> job) {
    if (refusing_.load(std::memory_order_relaxed))
        return false;
    struct Leaving {
        std::atomic<std::size_t>& running;
        ~Leaving() { running.fetch_sub(1, std::memory_order_relaxed); }
    };
    // fetch_add returns the count before this caller: with runHere_ at 2, callers that see 0 and 1
    // run the job here and one that sees 2 queues it. Leaving gives the place back on every way
    // out.
    const bool here = runningHere_.fetch_add(1, std::memory_order_relaxed) < runHere_;
    Leaving leaving{runningHere_};
    if (!here)
        return submit(std::move(job));
    runCaught(job);
    return true;
}

std::size_t WorkerPool::queued() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        refusing_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping alone does not end the loop: a worker leaves only once the queue is
            // drained.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        runCaught(job);
    }
}

} // namespace mureva::common
