/*
 * Runs picture jobs on diffusion servers: jobs are stored, claimed for a free server, sent to it
 * over HTTP, and their outcome is written back under the claim they ran with. Every change made
 * while running goes through writer_, and running_, which has no lock, is used only in steps
 * queued there, so those steps must run one at a time. held_ keeps relay requests that wait for
 * their job's end and is guarded by mutex_. A ticker thread queues periodic ticks that renew
 * leases, expire jobs, answer held requests whose job ended elsewhere and claim more work. Polls
 * read the store on readPool_ instead.
 */
#include "LocalJobService.h"

#include "RelayReplies.h"
#include "ServerFailure.h"
#include "WebUiPayload.h"
#include "mureva/common/Json.h"
#include "mureva/common/Log.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace tavelo::generation {

using mureva::common::errorResponse;
using mureva::common::logError;
using mureva::common::logInfo;
using mureva::common::logWarning;
using mureva::common::Response;

namespace {
constexpr const char* category = "tavelo.generation";
constexpr const char* refusedMetric = "generation_results_refused_total";
constexpr std::chrono::milliseconds interruptTimeout{5'000};
constexpr const char* noSuchJob =
    "no such job: it is unknown, its result has expired, or it belongs to another user";

// Whole seconds, cut off rather than rounded: 1999 ms gives "1 s".
std::string seconds(long long ms) {
    return std::to_string(ms / 1000) + " s";
}

// Compact JSON. Invalid UTF-8 in a string is replaced instead of making dump throw, so a bad byte
// in a request cannot turn into an exception in submit or submitRelay.
std::string jsonText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The relay's refusals in the common error shape.
Response relayRefusal(int status, const std::string& message) {
    return errorResponse(status, status == 404 ? "not-found" : "unavailable", message);
}

// A two-argument form of jobRefusal that can be passed as a Refuse; the answer is made without a
// job id.
Response jobPathRefusal(int status, const std::string& message) {
    return jobRefusal(status, message);
}

// The key of a pool: servers "a" and "b" give "a b". Keys are compared as text, so the order of
// the servers matters, and poolOf and serverPools must both build them here from serversOf, or
// stored jobs would match no server.
std::string joined(const std::vector<std::string>& servers) {
    std::string key;
    for (const auto& server : servers)
        key += (key.empty() ? "" : " ") + server;
    return key;
}
} // namespace

// Wall-clock time. Times that several instances compare need a common epoch, which a steady clock
// does not give.
long long systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// serverPools() reads settings_ while the members are still being initialised, so settings_ must
// be declared before serverPools_ in the class.
LocalJobService::LocalJobService(const GenerationSettings& settings,
                                 std::unique_ptr<JobStore> store, std::string holder,
                                 bool inherited, mureva::common::WorkerPool& readPool,
                                 HttpClient& client, mureva::common::Metrics& metrics,
                                 std::function<long long()> nowMs)
    : settings_(settings)
    , store_(std::move(store))
    , holder_(std::move(holder))
    , readPool_(readPool)
    , client_(client)
    , metrics_(metrics)
    , now_(std::move(nowMs))
    , serverPools_(serverPools()) {
    metrics_.describe(refusedMetric, "Results of jobs whose claim another instance had taken "
                                     "over meanwhile; not stored");
    // Recovery comes before the ticker starts, so leftovers of an earlier process are waiting
    // again and every waiting job has its pool before the first tick.
    recover(inherited);
    ticker_ = std::thread([this] { tickUntilStopped(); });
}

LocalJobService::~LocalJobService() {
    {
        // Set under the mutex the ticker waits with, so the wake-up cannot fall between its check
        // of stopping_ and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    tickWake_.notify_all();
    // The ticker is joined before the writer stops, so it queues no more ticks by then.
    ticker_.join();
    writer_.stop();
}

// For steps that have no caller to answer: a refused step is only logged. Steps that owe a reply
// call writer_.submit themselves and answer the refusal.
void LocalJobService::write(std::function<void()> step) {
    if (!writer_.submit(std::move(step)))
        logWarning(category, "store write dropped at shutdown");
}

// Empty when the job's endpoint is unknown or not run by this service; recover ends such jobs
// before it would place them.
std::string LocalJobService::poolOf(const Job& job) const {
    if (job.route == JobRoute::Relay)
        return job.server;
    const EndpointSettings* endpoint = settings_.endpoint(job.endpoint);
    if (!endpoint || endpoint->service != ServiceKind::Local)
        return {};
    return joined(settings_.serversOf(*endpoint));
}

// Counted from the job's creation, not from now, so a restart gives no extra time: created at 1000
// with a queue time of 60000 ms, a job is due at 61000. An endpoint missing from the settings gets
// the default time.
long long LocalJobService::deadlineOf(const Job& job) const {
    const EndpointSettings* endpoint = settings_.endpoint(job.endpoint);
    auto ttl = endpoint ? endpoint->queueTtl : EndpointSettings{}.queueTtl;
    return job.createdMs + ttl.count();
}

std::chrono::milliseconds LocalJobService::timeoutOf(const Job& job) const {
    if (job.route == JobRoute::Relay)
        return settings_.relayTimeout;
    const EndpointSettings* endpoint = settings_.endpoint(job.endpoint);
    return endpoint ? endpoint->executionTimeout : EndpointSettings{}.executionTimeout;
}

// Maps each server to the pools it may take jobs from. If an endpoint is served by "a" and "b" and
// lists "a" first, "a" gets the pools "a" and "a b", and "b" gets "a b". The sets drop keys that
// several endpoints share.
std::map<std::string, std::vector<std::string>> LocalJobService::serverPools() const {
    std::map<std::string, std::set<std::string>> pools;
    // The relay's jobs run on the server they name, which is a pool of its own.
    pools[settings_.defaultServer].insert(settings_.defaultServer);
    for (const auto& [id, endpoint] : settings_.endpoints) {
        // Done before the service check, so relay jobs sent to an endpoint's first server can be
        // claimed even when the endpoint itself is not served locally.
        if (!endpoint.servers.empty())
            pools[endpoint.servers.front()].insert(endpoint.servers.front());
        if (endpoint.service != ServiceKind::Local)
            continue;
        auto servers = settings_.serversOf(endpoint);
        for (const auto& server : servers)
            pools[server].insert(joined(servers));
    }
    std::map<std::string, std::vector<std::string>> listed;
    for (const auto& [server, keys] : pools)
        listed[server] = {keys.begin(), keys.end()};
    return listed;
}

// Times are split at the start of the run: created at 1000, started at 4000 and finished at 9000
// gives a delay of 3000 and an execution time of 5000. Without a start, the whole span up to the
// end, or up to now, is delay.
JobView LocalJobService::viewOf(const Job& job) {
    long long end = job.finishedMs ? job.finishedMs : now_();
    JobView view{.id = job.route == JobRoute::Relay ? job.clientId : job.id,
                 .status = statusName(job.status),
                 .error = job.error};
    // The place in the queue is an extra: if it cannot be read, the view is still returned without
    // it.
    try {
        view.position = store_->positionOf(job);
    } catch (const std::exception& error) {
        logWarning(category, "queue place not read").field("error", error.what());
    }
    view.delayTime = (job.startedMs ? job.startedMs : end) - job.createdMs;
    view.executionTime = job.startedMs ? end - job.startedMs : 0;
    return view;
}

std::string LocalJobService::limitMessage() const {
    return "You already have " + std::to_string(settings_.perUserQueueLimit) +
           " pictures being made: wait for one to finish";
}

// Unlike viewOf, a failed read of a queue place is not caught here, so store errors reach the
// caller.
std::vector<ListedJob> LocalJobService::jobsOf(const std::string& uid) {
    // Only ended jobs are measured against this time; an unfinished job is listed however old it
    // is.
    long long keptFrom = now_() - settings_.resultTtl.count();
    std::vector<ListedJob> list;
    for (const Job& job : store_->jobsOf(uid)) {
        if (isFinal(job.status) && job.finishedMs < keptFrom)
            continue; // expired; the next sweep removes it
        list.push_back({.id = job.route == JobRoute::Relay ? job.clientId : job.id,
                        .route = job.route,
                        .endpoint = job.endpoint,
                        .status = statusName(job.status),
                        .position = store_->positionOf(job),
                        .createdMs = job.createdMs,
                        .endedMs = job.finishedMs,
                        .error = job.error});
    }
    return list;
}

void LocalJobService::recover(bool inherited) {
    // Must come before waiting() is read, so that the requeued jobs pass through the same checks.
    // Without `inherited` nothing is requeued, and claims under this name are left to their
    // leases.
    std::size_t requeued = inherited ? store_->requeueHeldBy(holder_) : 0;
    long long now = now_();
    for (const Job& job : store_->waiting()) {
        const EndpointSettings* endpoint = settings_.endpoint(job.endpoint);
        bool served = job.route == JobRoute::Relay
                          ? !job.server.empty()
                          : endpoint && endpoint->service == ServiceKind::Local;
        if (!served) {
            store_->endWaiting(job.id, JobStatus::Failed,
                               "the endpoint is no longer served by this job service", now);
            continue;
        }
        // The settings may have changed since the job was stored.
        long long deadline = job.deadlineMs ? job.deadlineMs : deadlineOf(job);
        // A stored deadline is kept even if the queue time has changed; only a job without one (0)
        // gets a new one. The pool does follow the settings, since a job left under an old key
        // would not be claimed.
        if (job.pool != poolOf(job) || job.deadlineMs != deadline)
            store_->place(job.id, poolOf(job), deadline);
    }
    if (requeued)
        logInfo(category, "jobs recovered").field("queued", requeued);
    // Read after the loop, so the jobs just ended as failed are not counted.
    unfinished_ = store_->unfinished();
    // Claiming fills running_, so it is left to the writer even at startup.
    write([this] { claimWork(); });
}

// Stores the job on the writer thread and reports what became of it through `entered`: on the
// calling thread for Busy, on the writer thread for the other entries.
void LocalJobService::enqueue(Job job, std::string input,
                              std::function<void(Entry, const Job&)> entered) {
    job.pool = poolOf(job);
    job.deadlineMs = deadlineOf(job);
    bool accepted = writer_.submit([this, job, input = std::move(input), entered]() mutable {
        std::optional<Job> known;
        Admission admission;
        try {
            admission = store_->add(job, input, settings_.perUserQueueLimit, &known);
        } catch (const std::exception& error) {
            logError(category, "job not stored").field("error", error.what());
            entered(Entry::NotStored, job);
            return;
        }
        switch (admission) {
        case Admission::Admitted:
            ++unfinished_;
            // Called before claimWork, because claimWork may start this very job, and a relay
            // request has to be in held_ before the job can end.
            entered(Entry::Queued, job);
            // Takes the oldest claimable job of each free server, which need not be the one just
            // added.
            claimWork();
            return;
        case Admission::Known:
            entered(Entry::Known, *known);
            return;
        case Admission::OverLimit:
            entered(Entry::OverLimit, job);
            return;
        }
    });
    if (!accepted)
        entered(Entry::Busy, job);
}

// Answers as soon as the job is stored, without waiting for the picture; the client then polls
// through status.
void LocalJobService::submit(JobRequest request, ReplyFn reply) {
    Job job{.id = newJobId(),
            .uid = std::move(request.uid),
            .endpoint = std::move(request.endpoint),
            .apiName = std::move(request.apiName),
            .createdMs = now_()};
    enqueue(std::move(job), jsonText(request.payload),
            [this, reply](Entry entry, const Job& stored) {
                switch (entry) {
                case Entry::Queued:
                    reply(jobResponse(viewOf(stored)));
                    return;
                case Entry::OverLimit:
                    reply(jobRefusal(200, limitMessage()));
                    return;
                case Entry::Busy:
                    reply(jobRefusal(503, "the job service is busy; try again later"));
                    return;
                case Entry::Known: // only the relay's jobs have ids of the app's
                case Entry::NotStored:
                    reply(jobRefusal(503, "the job could not be stored; try again later"));
                    return;
                }
            });
}

// Keeps the request open until the job ends. A repeat with the same user and client id starts no
// second job: it gets the stored result if there is one, or waits alongside the first request.
void LocalJobService::submitRelay(JobRequest request, ReplyFn reply) {
    Job job{.id = newJobId(),
            .uid = std::move(request.uid),
            .route = JobRoute::Relay,
            .clientId = std::move(request.clientId),
            .endpoint = std::move(request.endpoint),
            .server = std::move(request.server),
            .apiName = std::move(request.apiName),
            .createdMs = now_()};
    // The request is held from the writer thread, before this instance can
    // run the job; a job run elsewhere is noticed ended at a tick.
    enqueue(std::move(job), jsonText(request.payload),
            [this, reply](Entry entry, const Job& stored) {
                switch (entry) {
                case Entry::Known:
                    if (isFinal(stored.status)) {
                        reply(ended(stored));
                        return;
                    }
                    [[fallthrough]];
                case Entry::Queued: {
                    std::lock_guard lock(mutex_);
                    // A list for each job, so several requests for the same job are all answered
                    // when it ends.
                    held_[stored.id].push_back(reply);
                    return;
                }
                case Entry::OverLimit:
                    reply(errorResponse(429, "too-many-jobs", limitMessage()));
                    return;
                case Entry::Busy:
                    reply(relayRefusal(503, "the job service is busy; try again later"));
                    return;
                case Entry::NotStored:
                    reply(relayRefusal(503, "the job could not be stored; try again later"));
                    return;
                }
            });
}

// Gives each server without a job of ours one to run. Called whenever work may have appeared or a
// server may have become free: at startup, after a job is admitted, after a run ends and at each
// tick.
void LocalJobService::claimWork() {
    long long now = now_();
    for (const auto& [server, pools] : serverPools_) {
        // A run stays here until its request returns, even if its claim was lost meanwhile, so
        // this instance sends no second job to a server it is still waiting on.
        bool ours = std::any_of(running_.begin(), running_.end(), [&](const auto& entry) {
            return entry.second.job.server == server;
        });
        if (ours)
            continue;
        std::optional<Job> job;
        try {
            // At 100000 with a lease of 30000 ms the claim holds until 130000, unless a heartbeat
            // extends it.
            job = store_->claim(server, pools, holder_, now, now + settings_.lease.count());
        } catch (const std::exception& error) {
            logError(category, "job claim failed").field("error", error.what());
            // The other servers would ask the same store, so the round is given up; the next tick
            // tries again.
            return;
        }
        if (!job)
            continue;
        if (job->claim > 1)
            logInfo(category, "job taken over").field("job", job->id).field("claim", job->claim);
        // Entered before the run starts, because heartbeats renew only the jobs in running_ and
        // cancelFound looks here for the run to interrupt.
        running_[job->id] = Running{.job = *job};
        run(std::move(*job));
    }
}

// Starts the request and returns without waiting for the picture, which leaves the writer free for
// other steps. Success and failure both end in finish.
void LocalJobService::run(Job job) {
    std::optional<std::string> input;
    try {
        input = store_->input(job.id);
    } catch (const std::exception& error) {
        logError(category, "job input not read").field("error", error.what()).field("job", job.id);
    }
    if (!input) { // cancelled since the claim, or the store failed
        std::string failure = "the job's input could not be read";
        // A job cancelled since its claim is still reported as failed here; the store then answers
        // Cancelled and releases the server, so the failure is not stored over the cancellation.
        finish(std::move(job), failure, {}, errorResponse(502, "failed", failure));
        return;
    }
    auto timeout = timeoutOf(job);
    ClientRequest request{.method = "POST",
                          .url = job.server + *sdapiJobPath(job.apiName),
                          .headers = {{"Content-Type", "application/json"}},
                          .body = std::move(*input),
                          .timeout = timeout};
    // The callback does not touch running_ or the store itself; finish hands both to the writer,
    // whichever thread the reply arrives on.
    client_.send(std::move(request), [this, job, timeout](ClientReply reply) {
        std::string failure = serverFailure(reply, timeout);
        std::optional<Response> relayed;
        // Built before the next statement moves the body out of the reply.
        if (job.route == JobRoute::Relay)
            relayed = relayedReply(reply);
        finish(job, failure, failure.empty() ? std::move(reply.body) : "", std::move(relayed));
    });
}

// Queues the end of a run. `failure` is empty for a success, and `relayed` is the answer for held
// relay requests, set for relay jobs and for input that could not be read. The claim number
// matters because a job can lapse and be claimed here again on another server of its pool: when
// the run under claim 1 ends, the entry of claim 2 must stay.
void LocalJobService::finish(Job job, std::string failure, std::string output,
                             std::optional<Response> relayed) {
    write([this, job = std::move(job), failure = std::move(failure), output = std::move(output),
           relayed = std::move(relayed)] {
        // Only this run's entry: the job may have been claimed anew since.
        if (auto entry = running_.find(job.id);
            entry != running_.end() && entry->second.job.claim == job.claim)
            running_.erase(entry);
        JobStatus status = failure.empty() ? JobStatus::Completed : JobStatus::Failed;
        Outcome outcome;
        try {
            // The store compares the claim before it writes anything. Output is passed only for a
            // success; a failure stores its message alone.
            outcome = store_->finish(job, holder_, status, failure,
                                     failure.empty() ? &output : nullptr, now_());
        } catch (const std::exception& error) {
            // The lease is no longer renewed: the job runs again once it lapses.
            logError(category, "job result not stored")
                .field("error", error.what())
                .field("job", job.id);
            // The server counts as busy in the store until the lease lapses, but other servers may
            // have work.
            claimWork();
            return;
        }
        switch (outcome) {
        case Outcome::Landed:
            logInfo(category, "job finished")
                .field("job", job.id)
                .field("route", routeName(job.route))
                .field("endpoint", job.endpoint)
                .field("status", statusName(status))
                .field("ms", now_() - job.startedMs);
            answerHeld(job.id, [&] { return relayed ? *relayed : relayRefusal(502, failure); });
            break;
        case Outcome::Cancelled:
            // Reaches requests held here for a job that was cancelled through another instance; a
            // cancel handled here has already answered them.
            answerHeld(job.id, [] { return cancelledReply(); });
            break;
        case Outcome::Lost:
            // Another instance took the job over while this one was stalled:
            // its run is the one that counts.
            logWarning(category, "job result refused: the claim was taken over")
                .field("job", job.id)
                .field("claim", job.claim);
            // Held requests stay in held_. The run is no longer in running_, so later ticks look
            // the job up and answer them once the other instance's run ends.
            metrics_.increment(refusedMetric);
            break;
        }
        claimWork();
    });
}

// Answers every request held for a job, or does nothing when there is none; `answer` is called
// once for each request.
void LocalJobService::answerHeld(const std::string& id, const std::function<Response()>& answer) {
    std::vector<ReplyFn> held;
    {
        std::lock_guard lock(mutex_);
        if (auto waiting = held_.find(id); waiting != held_.end()) {
            // The list is taken out under the lock and answered after it is released. No request
            // is answered twice, and a slow reply blocks neither the ticker nor anyone else who
            // needs mutex_.
            held = std::move(waiting->second);
            held_.erase(waiting);
        }
    }
    for (auto& reply : held)
        reply(answer());
}

// The reply to a relay request whose job is already over. Callers pass only jobs in a final state,
// so the default case stands for a failure.
Response LocalJobService::ended(const Job& job) {
    switch (job.status) {
    case JobStatus::Completed:
        try {
            auto output = store_->output(job.id);
            return output ? Response::text(200, *output, "application/json")
                          : relayRefusal(404, "the job's result has expired");
        } catch (const std::exception& error) {
            logError(category, "job result not read").field("error", error.what());
            return relayRefusal(503, "the job's result cannot be read now; ask for its result");
        }
    case JobStatus::Cancelled:
        return cancelledReply();
    case JobStatus::TimedOut:
        return errorResponse(504, "timeout", job.error);
    default:
        return errorResponse(502, "failed", job.error);
    }
}

// Reads the output, which may be large, only for a completed job. A store error is left to
// onReadPool, which turns it into a 503.
Response LocalJobService::polled(const Job& job, const Refuse& refuse) {
    JobView view = viewOf(job);
    if (job.status != JobStatus::Completed)
        return jobResponse(view);
    auto output = store_->output(job.id);
    return output ? jobResponse(view, &*output) : refuse(404, "the job's result has expired");
}

// Keeps polls off the writer, so reading a large result does not delay claims or lease renewals.
// `refuse` shapes the errors for the path that asked, both when the pool takes no more work and
// when the step throws.
void LocalJobService::onReadPool(std::function<void()> step, Refuse refuse, ReplyFn reply) {
    bool accepted = readPool_.submit([step = std::move(step), refuse, reply] {
        try {
            step();
        } catch (const std::exception& error) {
            logError(category, "job not read").field("error", error.what());
            reply(refuse(503, "the job cannot be read now; poll again"));
        }
    });
    if (!accepted)
        reply(refuse(503, "the server is busy; poll again"));
}

void LocalJobService::status(const std::string& uid, const std::string& endpoint,
                             const std::string& id, ReplyFn reply) {
    Refuse refuse = [id](int status, const std::string& why) {
        return jobRefusal(status, why, id);
    };
    onReadPool(
        [this, uid, endpoint, id, refuse, reply] {
            auto job = store_->find(id);
            // Another user's job, a relay job and a wrong endpoint get the same answer as an
            // unknown id, so a caller cannot learn that the job exists.
            if (!job || job->route != JobRoute::Jobs || job->uid != uid ||
                job->endpoint != endpoint)
                reply(refuse(404, noSuchJob));
            else
                reply(polled(*job, refuse));
        },
        refuse, reply);
}

void LocalJobService::relayResult(const std::string& uid, const std::string& clientId,
                                  ReplyFn reply) {
    onReadPool(
        [this, uid, clientId, reply] {
            auto job = store_->findRelay(uid, clientId);
            reply(job ? polled(*job, relayRefusal) : relayRefusal(404, noSuchJob));
        },
        relayRefusal, reply);
}

// The request names no job, so it applies to whatever the server is running; callers send it only
// for a run in running_. It does not end the job here: the run's own request still has to return,
// and until then the server is not given another job.
void LocalJobService::interrupt(const std::string& server, const std::string& id) {
    ClientRequest request{.method = "POST",
                          .url = server + "/sdapi/v1/interrupt",
                          .headers = {{"Content-Type", "application/json"}},
                          .timeout = interruptTimeout};
    client_.send(std::move(request), [id](ClientReply reply) {
        if (!reply.delivered || reply.status != 200)
            logWarning(category, "interrupt not taken")
                .field("job", id)
                .field("status", reply.status)
                .field("error", reply.error);
    });
}

// Looks up and cancels in one writer step, so this instance cannot claim or finish the job in
// between. `find` decides whose job it is and returns nothing for a job the caller may not cancel.
void LocalJobService::cancelFound(Find find, Response notFound, Refuse refuse, ReplyFn reply) {
    bool accepted = writer_.submit([this, find = std::move(find), notFound, refuse, reply] {
        std::optional<Job> job;
        try {
            job = find();
            // A job that has already ended is left as it is, and the caller gets its final state.
            // The store may also report the job as gone by now, which ends in notFound.
            if (job && !isFinal(job->status))
                job = store_->cancel(job->id, now_());
            if (!job) {
                reply(notFound);
                return;
            }
        } catch (const std::exception& error) {
            logError(category, "job cancel not stored").field("error", error.what());
            reply(refuse(503, "the job cannot be cancelled now; try again"));
            return;
        }
        if (job->status == JobStatus::Cancelled) {
            // The holder interrupts the server: this instance at once, another
            // at its next heartbeat.
            auto running = running_.find(job->id);
            // The flag keeps a repeated cancel, or the next heartbeat, from interrupting the same
            // run twice.
            bool here = running != running_.end() && !running->second.interrupted;
            if (here) {
                running->second.interrupted = true;
                interrupt(running->second.job.server, job->id);
            }
            logInfo(category, "job cancelled")
                .field("job", job->id)
                .field("route", routeName(job->route))
                .field("running_here", here);
            // Held requests are answered now, without waiting for the server to stop.
            answerHeld(job->id, [] { return cancelledReply(); });
        }
        reply(jobResponse(viewOf(*job)));
    });
    if (!accepted)
        reply(refuse(503, "the job service is busy; try again later"));
}

void LocalJobService::cancel(const std::string& uid, const std::string& endpoint,
                             const std::string& id, ReplyFn reply) {
    cancelFound(
        [this, uid, endpoint, id]() -> std::optional<Job> {
            auto job = store_->find(id);
            if (!job || job->route != JobRoute::Jobs || job->uid != uid ||
                job->endpoint != endpoint)
                return std::nullopt;
            return job;
        },
        jobRefusal(404, "no such job", id), jobPathRefusal, std::move(reply));
}

void LocalJobService::cancelRelay(const std::string& uid, const std::string& clientId,
                                  ReplyFn reply) {
    cancelFound([this, uid, clientId] { return store_->findRelay(uid, clientId); },
                relayRefusal(404, noSuchJob), relayRefusal, std::move(reply));
}

// Renews the leases of the runs in running_ and learns of cancellations made through other
// instances. The lease has to be longer than the time between ticks, or claims would lapse while
// their jobs still run.
void LocalJobService::heartbeat() {
    if (running_.empty())
        return;
    std::vector<std::string> ids;
    for (const auto& [id, running] : running_)
        ids.push_back(id);
    std::map<std::string, HeldClaim> still;
    for (auto& claim : store_->renew(holder_, ids, now_() + settings_.lease.count()))
        still[claim.id] = claim;
    for (auto& [id, running] : running_) {
        auto held = still.find(id);
        // The number is compared as well as the id: if the store now has claim 2 and this run was
        // started under claim 1, the run no longer owns the job and must not interrupt the server
        // for it.
        if (held == still.end() || held->second.claim != running.job.claim)
            continue; // taken over: its result will be refused
        if (held->second.status == JobStatus::Cancelled && !running.interrupted) {
            running.interrupted = true;
            logInfo(category, "job cancelled elsewhere: interrupting").field("job", id);
            interrupt(running.job.server, id);
        }
    }
}

void LocalJobService::sweep(long long now) {
    // With results kept for 60000 ms, a sweep at 100000 removes jobs that ended before 40000.
    store_->removeEndedBefore(now - settings_.resultTtl.count(), now);
    // A job may be claimed by another instance after this list is read; endWaiting changes only a
    // job that still waits, so such a run is not timed out.
    for (const Job& job : store_->overdue(now))
        store_->endWaiting(job.id, JobStatus::TimedOut,
                           "the job waited in the queue longer than " +
                               seconds(job.deadlineMs - job.createdMs),
                           now);
}

// Finds held requests whose job ended without a finish in this instance: run elsewhere, timed out
// by a sweep, or removed from the store.
void LocalJobService::answerEndedElsewhere() {
    std::vector<std::string> ids;
    {
        // Only the ids are collected under the lock; the store is read without it. Jobs running
        // here are passed over because their finish will answer.
        std::lock_guard lock(mutex_);
        for (const auto& [id, replies] : held_)
            if (!running_.contains(id))
                ids.push_back(id);
    }
    for (const auto& id : ids) {
        auto job = store_->find(id);
        if (!job)
            answerHeld(id, [] { return relayRefusal(404, noSuchJob); });
        else if (isFinal(job->status))
            answerHeld(id, [&] { return ended(*job); });
    }
}

// Leases are renewed first, so a slow sweep cannot let them lapse, and sweeping comes before
// answering, so a relay job that just timed out is answered in the same tick.
void LocalJobService::tick() {
    try {
        heartbeat();
        sweep(now_());
        answerEndedElsewhere();
        // Replaces the running count with the store's, which includes what other instances added
        // and ended.
        unfinished_ = store_->unfinished();
    } catch (const std::exception& error) {
        logError(category, "job tick failed").field("error", error.what());
    }
    // Outside the try, so a failed step above does not keep free servers idle. This is also how
    // jobs stored by other instances and lapsed claims are picked up.
    claimWork();
}

void LocalJobService::tickUntilStopped() {
    // One tick does both duties, so the shorter period sets the pace: with 10 s and 60 s, both
    // happen every 10 s.
    auto period = std::min(settings_.heartbeat, settings_.sweepInterval);
    std::unique_lock lock(mutex_);
    while (!tickWake_.wait_for(lock, period, [this] { return stopping_; })) {
        // A tick still queued behind slow writes is not doubled.
        if (tickQueued_.exchange(true))
            continue;
        // Released while the tick is handed over, since steps on the writer take mutex_ too.
        lock.unlock();
        write([this] {
            // Cleared before the tick runs, so one more can be queued during a long tick, but
            // never more than one waits.
            tickQueued_ = false;
            tick();
        });
        lock.lock();
    }
}

} // namespace tavelo::generation
