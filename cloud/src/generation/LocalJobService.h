#pragma once

// The embedded job service: a queue kept in the document store (jobs
// survive a restart; a job that was running when the server stopped runs
// again), one lane of workers per endpoint id with one worker per sdapi/v1
// server (a web UI runs one job at a time), the serverless service's
// statuses, an execution timeout, results kept for a while after the end,
// each job visible to its owner only, and a limit of unfinished jobs per user.
//
// It also runs the relay's jobs that carry an id of the app's: they wait in
// the same queue of their diffusion server, so that each server runs one of
// our jobs at a time, oldest first, and a cancel knows what the server is
// running: a waiting job leaves the queue, a running one is interrupted on
// its server and whatever the server still answers for it is thrown away.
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
#include <optional>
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

    // The relay's jobs with an id of the app's (`request.clientId`, run on
    // `request.server`). `reply` gets the diffusion server's reply when the
    // job ends, 409 when it is cancelled, or a refusal in the common error
    // shape. An id the user already has joins that job instead of running again.
    void submitRelay(JobRequest request, ReplyFn reply);
    void relayResult(const std::string& uid, const std::string& clientId, ReplyFn reply);
    void cancelRelay(const std::string& uid, const std::string& clientId, ReplyFn reply);

    // The user's jobs on both paths, whose results are still kept.
    std::vector<ListedJob> jobsOf(const std::string& uid);
    std::size_t unfinishedJobs() const;

private:
    struct Lane {
        std::deque<std::string> waiting; // job ids in queue order
        std::vector<std::string> servers;
        std::chrono::milliseconds executionTimeout{0};
        std::chrono::milliseconds queueTtl{0};
    };
    enum class Refusal { None, Limit, Busy, NotStored };
    using Admitted = std::function<void(Refusal)>;

    std::string laneKey(const Job& job) const;
    Lane& laneOf(const Job& job); // with mutex_ held
    const Job* visibleJob(const std::string& uid, const std::string& endpoint,
                          const std::string& id) const;                 // with mutex_ held
    Job* relayJob(const std::string& uid, const std::string& clientId); // with mutex_ held
    JobView viewOf(const Job& job);                                     // with mutex_ held
    long long positionOf(const Job& job);                               // with mutex_ held
    std::string limitMessage() const;
    void releaseSlotOf(const std::string& uid); // with mutex_ held
    void recover();
    // Stores a new job and queues it; `admitted` learns whether it was taken.
    void enqueue(Job job, std::string input, Admitted admitted);
    void dispatch();
    void run(Job job, std::chrono::milliseconds timeout);
    // `relayed` is what the relay's held requests get.
    void finish(Job job, std::string failure, std::string output,
                std::optional<mureva::common::Response> relayed);
    // Ends a job that has not ended as CANCELLED and stops its work; the
    // job's final view in any case.
    JobView cancelJob(Job& job, std::vector<ReplyFn>& heldRequests,
                      std::string& interruptServer); // with mutex_ held
    void interrupt(const std::string& server, const std::string& id);
    // Cancels the job `find` names (called with mutex_ held), or answers `notFound`.
    void cancelFound(const std::function<Job*()>& find, mureva::common::Response notFound,
                     ReplyFn reply);
    void answerEnded(const Job& job, ReplyFn reply);
    // Reads a COMPLETED job's result off the network threads: `answer` with
    // it, else `refuse` with a status and why.
    void replyWithOutput(const std::string& id,
                         std::function<mureva::common::Response(const std::string&)> answer,
                         std::function<mureva::common::Response(int, const std::string&)> refuse,
                         ReplyFn reply);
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
    std::unordered_map<std::string, std::string> running_; // server -> the job it runs
    std::unordered_map<std::string, std::size_t> unfinishedByUser_;
    // The relay's jobs: (uid, the app's id) -> job id, and the requests held
    // until each job ends.
    std::map<std::pair<std::string, std::string>, std::string> relayIds_;
    std::unordered_map<std::string, std::vector<ReplyFn>> held_;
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
