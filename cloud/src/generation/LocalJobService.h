#pragma once

// The local job service: a queue of jobs in the database (JobStore), run on
// sdapi/v1 servers by whichever instance on that database claims each one.
// Jobs survive a restart and the death of the instance that ran them: a
// job whose holder is gone runs again elsewhere once its lease lapses, and
// at once when the same process name comes back. Each diffusion server runs
// one of our jobs at a time across every instance, the oldest waiting job
// of its pools first; the serverless service's statuses, an execution
// timeout, results kept for a while after the end, each job visible to its
// owner only, and a limit of unfinished jobs per user counted in the
// database.
//
// It also runs the relay's jobs that carry an id of the app's: they wait in
// the same queue of their diffusion server, so that a cancel knows what the
// server is running: a waiting job leaves the queue, a running one is
// interrupted on its server (by its holder: at once when that is this
// instance, else at the holder's next heartbeat) and whatever the server
// still answers for it is thrown away.
//
// Store writes go through one writer thread, in order; reads run on the
// database pool. A ticker renews this instance's leases, notices cancels of
// the jobs it runs and the ends of jobs whose requests it holds, ends jobs
// that waited too long, forgets old results and claims work.

#include "GenerationSettings.h"
#include "HttpClient.h"
#include "Job.h"
#include "JobReplies.h"
#include "JobService.h"
#include "JobStore.h"
#include "mureva/common/Metrics.h"
#include "mureva/common/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tavelo::generation {

long long systemMs();

class LocalJobService : public JobService {
public:
    // Claims are held under `holder`; `inherited`: an earlier process of
    // that name may have left jobs running, which wait again at once.
    LocalJobService(const GenerationSettings& settings, std::unique_ptr<JobStore> store,
                    std::string holder, bool inherited, mureva::common::WorkerPool& readPool,
                    HttpClient& client, mureva::common::Metrics& metrics,
                    std::function<long long()> nowMs = systemMs);
    ~LocalJobService() override;

    void submit(JobRequest request, ReplyFn reply) override;
    void status(const std::string& uid, const std::string& endpoint, const std::string& id,
                ReplyFn reply) override;
    void cancel(const std::string& uid, const std::string& endpoint, const std::string& id,
                ReplyFn reply) override;

    // The relay's jobs with an id of the app's (`request.clientId`, run on
    // `request.server`). `reply` gets the diffusion server's reply when the
    // job ends here (a stored result's when it ended elsewhere), 409 when it
    // is cancelled, or a refusal in the common error shape. An id the user
    // already has joins that job instead of running again.
    void submitRelay(JobRequest request, ReplyFn reply);
    void relayResult(const std::string& uid, const std::string& clientId, ReplyFn reply);
    void cancelRelay(const std::string& uid, const std::string& clientId, ReplyFn reply);

    // The user's jobs on both paths, whose results are still kept; a store
    // call, for the database pool.
    std::vector<ListedJob> jobsOf(const std::string& uid);
    // Counted at the last tick.
    std::size_t unfinishedJobs() const { return unfinished_.load(); }

private:
    struct Running {
        Job job;
        bool interrupted = false;
    };
    using Find = std::function<std::optional<Job>()>;
    enum class Entry { Queued, OverLimit, Known, NotStored, Busy };
    // What a refused request gets: the job path's shape or the relay's.
    using Refuse = std::function<mureva::common::Response(int, const std::string&)>;

    JobView viewOf(const Job& job);
    std::string limitMessage() const;
    std::string poolOf(const Job& job) const;
    long long deadlineOf(const Job& job) const;
    std::chrono::milliseconds timeoutOf(const Job& job) const;
    // Each server and the pools it serves.
    std::map<std::string, std::vector<std::string>> serverPools() const;
    void recover(bool inherited);
    // Stores a new job; `entered` learns whether it was taken, with the job
    // as stored (or the one the user already had under that relay id).
    void enqueue(Job job, std::string input, std::function<void(Entry, const Job&)> entered);
    void claimWork();
    void run(Job job);
    // `relayed` is what the relay's held requests get.
    void finish(Job job, std::string failure, std::string output,
                std::optional<mureva::common::Response> relayed);
    void interrupt(const std::string& server, const std::string& id);
    // Cancels the job `find` names, or answers `notFound`.
    void cancelFound(Find find, mureva::common::Response notFound, Refuse refuse, ReplyFn reply);
    // A poll's answer: the job's view, with its result when COMPLETED.
    mureva::common::Response polled(const Job& job, const Refuse& refuse);
    // What a held relay request gets for a job that ended.
    mureva::common::Response ended(const Job& job);
    void answerHeld(const std::string& id, const std::function<mureva::common::Response()>& answer);
    // Runs `step` (a store call that replies) on the database pool; store
    // errors and a full pool become a 503 from `refuse`.
    void onReadPool(std::function<void()> step, Refuse refuse, ReplyFn reply);
    void tickUntilStopped();
    void tick();
    void heartbeat();
    void sweep(long long now);
    void answerEndedElsewhere();
    void write(std::function<void()> step);

    const GenerationSettings& settings_;
    std::unique_ptr<JobStore> store_;
    const std::string holder_;
    mureva::common::WorkerPool& readPool_;
    HttpClient& client_;
    mureva::common::Metrics& metrics_;
    std::function<long long()> now_;
    const std::map<std::string, std::vector<std::string>> serverPools_;

    // Only the writer thread touches it.
    std::unordered_map<std::string, Running> running_; // job id -> the claim we run

    mutable std::mutex mutex_;
    // The relay's requests held until each job ends, by job id.
    std::unordered_map<std::string, std::vector<ReplyFn>> held_;
    std::atomic<std::size_t> unfinished_{0};
    std::atomic<bool> tickQueued_{false};

    // One thread keeps the store's writes in order. The bound is a backstop
    // for memory: a new job that finds the queue full is refused with a 503
    // before anything of it is kept, and a later write refused there is logged.
    mureva::common::WorkerPool writer_{1, 1u << 20};
    std::condition_variable tickWake_;
    bool stopping_ = false;
    std::thread ticker_;
};

} // namespace tavelo::generation
