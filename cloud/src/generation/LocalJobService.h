#pragma once

// The embedded job service: a queue kept in the document store (jobs
// survive a restart; a job that was running when the server stopped runs
// again), one lane of workers per endpoint id with one worker per sdapi/v1
// server (a web UI runs one job at a time), the serverless service's
// statuses, an execution timeout, results kept for a while after the end,
// each job visible to its owner only, and a limit of unfinished jobs per user.
//
// Jobs wait in memory as small records; their inputs and results stay in
// the store until a worker or a poll needs them. Store writes go through
// one writer thread, in order, so a job's states are stored in the order
// they happen. A state is shown to polls once it is stored.

#include "GenerationSettings.h"
#include "HttpClient.h"
#include "Job.h"
#include "JobReplies.h"
#include "JobService.h"
#include "JobStore.h"
#include "mureva/common/WorkerPool.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tavelo::generation {

long long systemMs();

class LocalJobService : public JobService {
public:
    LocalJobService(const GenerationSettings& settings, documents::DocumentStore& store,
                    mureva::common::WorkerPool& readPool, HttpClient& client,
                    std::function<long long()> nowMs = systemMs);
    ~LocalJobService() override;

    void submit(JobRequest request, ReplyFn reply) override;
    void status(const std::string& uid, const std::string& endpoint, const std::string& id,
                ReplyFn reply) override;
    void cancel(const std::string& uid, const std::string& endpoint, const std::string& id,
                ReplyFn reply) override;

    std::size_t unfinishedJobs() const;

private:
    struct Lane {
        std::deque<std::string> waiting; // job ids in queue order
        std::vector<std::string> servers;
        std::vector<bool> busy; // per server
        std::chrono::milliseconds executionTimeout{0};
        std::chrono::milliseconds queueTtl{0};
    };

    Lane& laneOf(const std::string& endpoint); // with mutex_ held
    const Job* visibleJob(const std::string& uid, const std::string& endpoint,
                          const std::string& id) const; // with mutex_ held
    JobView viewOf(const Job& job) const;
    void releaseSlotOf(const std::string& uid); // with mutex_ held
    void recover();
    void dispatch(const std::string& endpoint);
    void run(Job job, std::size_t slot, std::string server, std::chrono::milliseconds timeout);
    void finish(Job job, std::size_t slot, std::string failure, std::string output);
    void sweepUntilStopped();
    void write(std::function<void()> step);

    const GenerationSettings& settings_;
    JobStore store_;
    mureva::common::WorkerPool& readPool_;
    HttpClient& client_;
    std::function<long long()> now_;

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Job> jobs_;
    std::map<std::string, Lane> lanes_;
    std::unordered_map<std::string, std::size_t> unfinishedByUser_;
    long long nextSeq_ = 1;

    // One thread keeps the store's writes in order. It holds the writes of jobs
    // in flight: one when a job is taken, one when it starts, one when it ends,
    // and one per sweep; jobs are taken only while their user has fewer than
    // perUserQueueLimit unfinished. The bound is a backstop for memory far above
    // that: a new job that finds the queue full is refused with a 503 before
    // anything of it is kept, and a later write refused there is logged.
    mureva::common::WorkerPool writer_{1, 1u << 20};
    std::condition_variable sweepWake_;
    bool stopping_ = false;
    std::thread sweeper_;
};

} // namespace tavelo::generation
