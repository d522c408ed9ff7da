#include "LocalJobService.h"

#include "ServerFailure.h"
#include "WebUiPayload.h"
#include "mureva/common/Log.h"

#include <chrono>

namespace tavelo::generation {

using mureva::common::logError;
using mureva::common::logInfo;
using mureva::common::logWarning;

namespace {
constexpr const char* category = "tavelo.generation";

std::string seconds(std::chrono::milliseconds duration) {
    return std::to_string(duration.count() / 1000) + " s";
}
} // namespace

long long systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LocalJobService::LocalJobService(const GenerationSettings& settings,
                                 documents::DocumentStore& store,
                                 mureva::common::WorkerPool& readPool, HttpClient& client,
                                 std::function<long long()> nowMs)
    : settings_(settings)
    , store_(store)
    , readPool_(readPool)
    , client_(client)
    , now_(std::move(nowMs)) {
    recover();
    sweeper_ = std::thread([this] { sweepUntilStopped(); });
}

LocalJobService::~LocalJobService() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    sweepWake_.notify_all();
    sweeper_.join();
    writer_.stop();
}

void LocalJobService::write(std::function<void()> step) {
    if (!writer_.submit(std::move(step)))
        logWarning(category, "store write dropped at shutdown");
}

LocalJobService::Lane& LocalJobService::laneOf(const std::string& endpoint) {
    auto found = lanes_.find(endpoint);
    if (found != lanes_.end())
        return found->second;
    Lane lane;
    if (const EndpointSettings* settings = settings_.endpoint(endpoint)) {
        lane.servers = settings_.serversOf(*settings);
        lane.executionTimeout = settings->executionTimeout;
        lane.queueTtl = settings->queueTtl;
    }
    lane.busy.assign(lane.servers.size(), false);
    return lanes_.emplace(endpoint, std::move(lane)).first->second;
}

const Job* LocalJobService::visibleJob(const std::string& uid, const std::string& endpoint,
                                       const std::string& id) const {
    auto found = jobs_.find(id);
    if (found == jobs_.end() || found->second.uid != uid || found->second.endpoint != endpoint)
        return nullptr;
    return &found->second;
}

JobView LocalJobService::viewOf(const Job& job) const {
    long long now = now_();
    long long end = job.finishedMs ? job.finishedMs : now;
    JobView view{.id = job.id, .status = statusName(job.status), .error = job.error};
    view.delayTime = (job.startedMs ? job.startedMs : end) - job.createdMs;
    view.executionTime = job.startedMs ? end - job.startedMs : 0;
    return view;
}

void LocalJobService::releaseSlotOf(const std::string& uid) {
    auto found = unfinishedByUser_.find(uid);
    if (found != unfinishedByUser_.end() && --found->second == 0)
        unfinishedByUser_.erase(found);
}

std::size_t LocalJobService::unfinishedJobs() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [uid, jobs] : unfinishedByUser_)
        count += jobs;
    return count;
}

void LocalJobService::recover() {
    long long now = now_();
    std::vector<std::string> endpoints;
    std::size_t requeued = 0;
    for (Job& job : store_.loadAll()) {
        nextSeq_ = std::max(nextSeq_, job.seq + 1);
        if (isFinal(job.status)) {
            if (job.finishedMs + settings_.resultTtl.count() <= now)
                store_.remove(job.id);
            else
                jobs_.emplace(job.id, std::move(job));
            continue;
        }
        const EndpointSettings* endpoint = settings_.endpoint(job.endpoint);
        if (!endpoint || endpoint->service != ServiceKind::Local) {
            job.status = JobStatus::Failed;
            job.error = "the endpoint is no longer served by this job service";
            job.finishedMs = now;
            store_.saveFinished(job);
            jobs_.emplace(job.id, std::move(job));
            continue;
        }
        // A job that was running when the server stopped has no result: it runs again.
        job.status = JobStatus::InQueue;
        job.startedMs = 0;
        ++unfinishedByUser_[job.uid];
        laneOf(job.endpoint).waiting.push_back(job.id);
        endpoints.push_back(job.endpoint);
        jobs_.emplace(job.id, std::move(job));
        ++requeued;
    }
    if (requeued)
        logInfo(category, "jobs recovered").field("queued", requeued);
    for (const auto& endpoint : endpoints)
        dispatch(endpoint);
}

void LocalJobService::submit(JobRequest request, ReplyFn reply) {
    Job job;
    {
        std::lock_guard lock(mutex_);
        std::size_t& unfinished = unfinishedByUser_[request.uid];
        if (unfinished >= settings_.perUserQueueLimit) {
            reply(jobRefusal(200, "too many jobs in the queue: at most " +
                                      std::to_string(settings_.perUserQueueLimit) +
                                      " unfinished jobs per user"));
            return;
        }
        ++unfinished;
        job = Job{.id = newJobId(),
                  .uid = request.uid,
                  .endpoint = request.endpoint,
                  .apiName = request.apiName,
                  .seq = nextSeq_++,
                  .createdMs = now_()};
    }
    std::string input =
        request.payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    bool accepted = writer_.submit([this, job, input = std::move(input), reply] {
        try {
            store_.addQueued(job, input);
        } catch (const std::exception& error) {
            logError(category, "job not stored").field("error", error.what());
            {
                std::lock_guard lock(mutex_);
                releaseSlotOf(job.uid);
            }
            reply(jobRefusal(503, "the job could not be stored; try again later"));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace(job.id, job);
            laneOf(job.endpoint).waiting.push_back(job.id);
        }
        reply(jobResponse(viewOf(job)));
        dispatch(job.endpoint);
    });
    if (!accepted) {
        std::lock_guard lock(mutex_);
        releaseSlotOf(job.uid);
        reply(jobRefusal(503, "the job service is busy; try again later"));
    }
}

void LocalJobService::dispatch(const std::string& endpoint) {
    struct Start {
        Job job;
        std::size_t slot;
        std::string server;
    };
    std::vector<Start> starts;
    std::chrono::milliseconds timeout{0};
    {
        std::lock_guard lock(mutex_);
        Lane& lane = laneOf(endpoint);
        timeout = lane.executionTimeout;
        for (std::size_t slot = 0; slot < lane.servers.size(); ++slot) {
            while (!lane.busy[slot] && !lane.waiting.empty()) {
                auto found = jobs_.find(lane.waiting.front());
                lane.waiting.pop_front();
                if (found == jobs_.end() || found->second.status != JobStatus::InQueue)
                    continue; // cancelled or timed out while waiting
                found->second.status = JobStatus::InProgress;
                found->second.startedMs = now_();
                lane.busy[slot] = true;
                starts.push_back({found->second, slot, lane.servers[slot]});
            }
        }
    }
    for (auto& start : starts)
        run(std::move(start.job), start.slot, std::move(start.server), timeout);
}

void LocalJobService::run(Job job, std::size_t slot, std::string server,
                          std::chrono::milliseconds timeout) {
    write([this, job, slot, server, timeout] {
        std::optional<std::string> input;
        try {
            store_.saveState(job);
            input = store_.input(job.id);
        } catch (const std::exception& error) {
            logError(category, "job input not read")
                .field("error", error.what())
                .field("job", job.id);
        }
        if (!input) {
            finish(job, slot, "the job's input could not be read", {});
            return;
        }
        ClientRequest request{.method = "POST",
                              .url = server + *sdapiJobPath(job.apiName),
                              .headers = {{"Content-Type", "application/json"}},
                              .body = std::move(*input),
                              .timeout = timeout};
        client_.send(std::move(request), [this, job, slot, timeout](ClientReply reply) {
            std::string failure = serverFailure(reply, timeout);
            finish(job, slot, std::move(failure), failure.empty() ? std::move(reply.body) : "");
        });
    });
}

void LocalJobService::finish(Job job, std::size_t slot, std::string failure, std::string output) {
    write([this, job = std::move(job), slot, failure = std::move(failure),
           output = std::move(output)]() mutable {
        bool cancelled = false;
        {
            std::lock_guard lock(mutex_);
            auto found = jobs_.find(job.id);
            cancelled = found == jobs_.end() || isFinal(found->second.status);
        }
        if (!cancelled) {
            job.status = failure.empty() ? JobStatus::Completed : JobStatus::Failed;
            job.error = failure;
            job.finishedMs = now_();
            try {
                store_.saveFinished(job, failure.empty() ? &output : nullptr);
            } catch (const std::exception& error) {
                logError(category, "job result not stored").field("error", error.what());
                job.status = JobStatus::Failed;
                job.error = "the job's result could not be stored";
            }
            logInfo(category, "job finished")
                .field("job", job.id)
                .field("endpoint", job.endpoint)
                .field("status", statusName(job.status))
                .field("ms", job.finishedMs - job.startedMs);
        }
        {
            std::lock_guard lock(mutex_);
            laneOf(job.endpoint).busy[slot] = false;
            auto found = jobs_.find(job.id);
            if (!cancelled && found != jobs_.end() && !isFinal(found->second.status)) {
                found->second = job;
                releaseSlotOf(job.uid);
            }
        }
        dispatch(job.endpoint);
    });
}

void LocalJobService::status(const std::string& uid, const std::string& endpoint,
                             const std::string& id, ReplyFn reply) {
    JobView view;
    {
        std::lock_guard lock(mutex_);
        const Job* job = visibleJob(uid, endpoint, id);
        if (!job) {
            reply(jobRefusal(404,
                             "no such job: it is unknown, its result has expired, or it "
                             "belongs to another user",
                             id));
            return;
        }
        view = viewOf(*job);
        if (job->status != JobStatus::Completed) {
            reply(jobResponse(view));
            return;
        }
    }
    bool accepted = readPool_.submit([this, view, reply] {
        try {
            auto output = store_.output(view.id);
            reply(output ? jobResponse(view, &*output)
                         : jobRefusal(404, "the job's result has expired", view.id));
        } catch (const std::exception& error) {
            logError(category, "job result not read").field("error", error.what());
            reply(jobRefusal(503, "the job's result cannot be read now; poll again", view.id));
        }
    });
    if (!accepted)
        reply(jobRefusal(503, "the server is busy; poll again", view.id));
}

void LocalJobService::cancel(const std::string& uid, const std::string& endpoint,
                             const std::string& id, ReplyFn reply) {
    Job changed;
    JobView view;
    {
        std::lock_guard lock(mutex_);
        const Job* visible = visibleJob(uid, endpoint, id);
        if (!visible) {
            reply(jobRefusal(404, "no such job", id));
            return;
        }
        Job& job = jobs_.at(id);
        if (!isFinal(job.status)) {
            job.status = JobStatus::Cancelled;
            job.finishedMs = now_();
            releaseSlotOf(uid);
            changed = job;
        }
        view = viewOf(job);
    }
    if (!changed.id.empty())
        write([this, changed] { store_.saveFinished(changed); });
    reply(jobResponse(view));
}

void LocalJobService::sweepUntilStopped() {
    std::unique_lock lock(mutex_);
    while (!sweepWake_.wait_for(lock, settings_.sweepInterval, [this] { return stopping_; })) {
        long long now = now_();
        std::vector<std::string> expired;
        std::vector<Job> timedOut;
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            Job& job = it->second;
            if (isFinal(job.status) && job.finishedMs + settings_.resultTtl.count() <= now) {
                expired.push_back(job.id);
                it = jobs_.erase(it);
                continue;
            }
            auto ttl = laneOf(job.endpoint).queueTtl;
            if (job.status == JobStatus::InQueue && job.createdMs + ttl.count() <= now) {
                job.status = JobStatus::TimedOut;
                job.finishedMs = now;
                job.error = "the job waited in the queue longer than " + seconds(ttl);
                releaseSlotOf(job.uid);
                timedOut.push_back(job);
            }
            ++it;
        }
        if (expired.empty() && timedOut.empty())
            continue;
        write([this, expired = std::move(expired), timedOut = std::move(timedOut)] {
            try {
                for (const auto& id : expired)
                    store_.remove(id);
                for (const auto& job : timedOut)
                    store_.saveFinished(job);
            } catch (const std::exception& error) {
                logError(category, "job sweep not stored").field("error", error.what());
            }
        });
    }
}

} // namespace tavelo::generation
