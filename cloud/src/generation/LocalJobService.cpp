#include "LocalJobService.h"

#include "RelayReplies.h"
#include "ServerFailure.h"
#include "WebUiPayload.h"
#include "mureva/common/Json.h"
#include "mureva/common/Log.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace tavelo::generation {

using mureva::common::errorResponse;
using mureva::common::logError;
using mureva::common::logInfo;
using mureva::common::logWarning;
using mureva::common::Response;

namespace {
constexpr const char* category = "tavelo.generation";
constexpr std::chrono::milliseconds interruptTimeout{5'000};
constexpr const char* noSuchJob =
    "no such job: it is unknown, its result has expired, or it belongs to another user";

std::string seconds(std::chrono::milliseconds duration) {
    return std::to_string(duration.count() / 1000) + " s";
}

std::string jsonText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The relay's refusals in the common error shape.
Response relayRefusal(int status, const std::string& message) {
    return errorResponse(status, status == 404 ? "not-found" : "unavailable", message);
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

std::string LocalJobService::laneKey(const Job& job) const {
    // Endpoint ids hold no '@', so a relay lane never takes an endpoint's name.
    return job.route == JobRoute::Relay ? "run@" + job.server : job.endpoint;
}

LocalJobService::Lane& LocalJobService::laneOf(const Job& job) {
    std::string key = laneKey(job);
    auto found = lanes_.find(key);
    if (found != lanes_.end())
        return found->second;
    Lane lane;
    const EndpointSettings* settings = settings_.endpoint(job.endpoint);
    if (job.route == JobRoute::Relay) {
        lane.servers = {job.server};
        lane.executionTimeout = settings_.relayTimeout;
        lane.queueTtl = settings ? settings->queueTtl : EndpointSettings{}.queueTtl;
    } else if (settings) {
        lane.servers = settings_.serversOf(*settings);
        lane.executionTimeout = settings->executionTimeout;
        lane.queueTtl = settings->queueTtl;
    }
    return lanes_.emplace(std::move(key), std::move(lane)).first->second;
}

const Job* LocalJobService::visibleJob(const std::string& uid, const std::string& endpoint,
                                       const std::string& id) const {
    auto found = jobs_.find(id);
    if (found == jobs_.end() || found->second.route != JobRoute::Jobs || found->second.uid != uid ||
        found->second.endpoint != endpoint)
        return nullptr;
    return &found->second;
}

Job* LocalJobService::relayJob(const std::string& uid, const std::string& clientId) {
    auto known = relayIds_.find({uid, clientId});
    if (known == relayIds_.end())
        return nullptr;
    auto found = jobs_.find(known->second);
    return found == jobs_.end() ? nullptr : &found->second;
}

long long LocalJobService::positionOf(const Job& job) {
    if (job.status != JobStatus::InQueue)
        return 0;
    long long place = 0;
    for (const std::string& id : laneOf(job).waiting) {
        auto found = jobs_.find(id);
        if (found == jobs_.end() || found->second.status != JobStatus::InQueue)
            continue;
        ++place;
        if (id == job.id)
            return place;
    }
    return 0;
}

JobView LocalJobService::viewOf(const Job& job) {
    long long now = now_();
    long long end = job.finishedMs ? job.finishedMs : now;
    JobView view{.id = job.route == JobRoute::Relay ? job.clientId : job.id,
                 .status = statusName(job.status),
                 .error = job.error,
                 .position = positionOf(job)};
    view.delayTime = (job.startedMs ? job.startedMs : end) - job.createdMs;
    view.executionTime = job.startedMs ? end - job.startedMs : 0;
    return view;
}

std::string LocalJobService::limitMessage() const {
    return "You already have " + std::to_string(settings_.perUserQueueLimit) +
           " pictures being made: wait for one to finish";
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

std::vector<ListedJob> LocalJobService::jobsOf(const std::string& uid) {
    std::lock_guard lock(mutex_);
    std::vector<const Job*> own;
    for (const auto& [id, job] : jobs_)
        if (job.uid == uid)
            own.push_back(&job);
    std::sort(own.begin(), own.end(), [](const Job* a, const Job* b) { return a->seq > b->seq; });
    std::vector<ListedJob> list;
    for (const Job* mine : own) {
        const Job& job = *mine;
        list.push_back({.id = job.route == JobRoute::Relay ? job.clientId : job.id,
                        .route = job.route,
                        .endpoint = job.endpoint,
                        .status = statusName(job.status),
                        .position = positionOf(job),
                        .createdMs = job.createdMs,
                        .endedMs = job.finishedMs,
                        .error = job.error});
    }
    return list;
}

void LocalJobService::recover() {
    long long now = now_();
    std::size_t requeued = 0;
    for (Job& job : store_.loadAll()) {
        nextSeq_ = std::max(nextSeq_, job.seq + 1);
        if (isFinal(job.status) && job.finishedMs + settings_.resultTtl.count() <= now) {
            store_.remove(job.id);
            continue;
        }
        if (job.route == JobRoute::Relay)
            relayIds_[{job.uid, job.clientId}] = job.id;
        if (isFinal(job.status)) {
            jobs_.emplace(job.id, std::move(job));
            continue;
        }
        const EndpointSettings* endpoint = settings_.endpoint(job.endpoint);
        bool served = job.route == JobRoute::Relay
                          ? !job.server.empty()
                          : endpoint && endpoint->service == ServiceKind::Local;
        if (!served) {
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
        if (job.route == JobRoute::Jobs)
            job.server.clear();
        ++unfinishedByUser_[job.uid];
        laneOf(job).waiting.push_back(job.id);
        jobs_.emplace(job.id, std::move(job));
        ++requeued;
    }
    if (requeued)
        logInfo(category, "jobs recovered").field("queued", requeued);
    dispatch();
}

void LocalJobService::enqueue(Job job, std::string input, Admitted admitted) {
    bool overLimit = false;
    {
        std::lock_guard lock(mutex_);
        std::size_t& unfinished = unfinishedByUser_[job.uid];
        overLimit = unfinished >= settings_.perUserQueueLimit;
        if (!overLimit) {
            ++unfinished;
            job.seq = nextSeq_++;
        }
    }
    if (overLimit) {
        admitted(Refusal::Limit);
        return;
    }
    bool accepted = writer_.submit([this, job, input = std::move(input), admitted] {
        try {
            store_.addQueued(job, input);
        } catch (const std::exception& error) {
            logError(category, "job not stored").field("error", error.what());
            {
                std::lock_guard lock(mutex_);
                releaseSlotOf(job.uid);
            }
            admitted(Refusal::NotStored);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace(job.id, job);
            laneOf(job).waiting.push_back(job.id);
        }
        admitted(Refusal::None);
        dispatch();
    });
    if (!accepted) {
        {
            std::lock_guard lock(mutex_);
            releaseSlotOf(job.uid);
        }
        admitted(Refusal::Busy);
    }
}

void LocalJobService::submit(JobRequest request, ReplyFn reply) {
    Job job{.id = newJobId(),
            .uid = std::move(request.uid),
            .endpoint = std::move(request.endpoint),
            .apiName = std::move(request.apiName),
            .createdMs = now_()};
    std::string id = job.id;
    enqueue(std::move(job), jsonText(request.payload), [this, id, reply](Refusal refusal) {
        switch (refusal) {
        case Refusal::None: {
            JobView view;
            {
                std::lock_guard lock(mutex_);
                view = viewOf(jobs_.at(id));
            }
            reply(jobResponse(view));
            return;
        }
        case Refusal::Limit:
            reply(jobRefusal(200, limitMessage()));
            return;
        case Refusal::Busy:
            reply(jobRefusal(503, "the job service is busy; try again later"));
            return;
        case Refusal::NotStored:
            reply(jobRefusal(503, "the job could not be stored; try again later"));
            return;
        }
    });
}

void LocalJobService::submitRelay(JobRequest request, ReplyFn reply) {
    std::pair<std::string, std::string> key{request.uid, request.clientId};
    Job job;
    std::optional<Job> ended;
    {
        std::lock_guard lock(mutex_);
        if (auto known = relayIds_.find(key); known != relayIds_.end()) {
            auto found = jobs_.find(known->second);
            if (found == jobs_.end() || !isFinal(found->second.status)) {
                held_[known->second].push_back(std::move(reply));
                return;
            }
            ended = found->second;
        } else {
            job = Job{.id = newJobId(),
                      .uid = std::move(request.uid),
                      .route = JobRoute::Relay,
                      .clientId = std::move(request.clientId),
                      .endpoint = std::move(request.endpoint),
                      .server = std::move(request.server),
                      .apiName = std::move(request.apiName),
                      .createdMs = now_()};
            relayIds_.emplace(key, job.id);
            held_[job.id].push_back(reply);
        }
    }
    if (ended) {
        answerEnded(*ended, std::move(reply));
        return;
    }
    std::string id = job.id;
    enqueue(std::move(job), jsonText(request.payload), [this, id, key](Refusal refusal) {
        if (refusal == Refusal::None)
            return;
        std::vector<ReplyFn> held;
        {
            std::lock_guard lock(mutex_);
            relayIds_.erase(key);
            held = std::move(held_[id]);
            held_.erase(id);
        }
        Response response =
            refusal == Refusal::Limit
                ? errorResponse(429, "too-many-jobs", limitMessage())
                : relayRefusal(503, refusal == Refusal::Busy
                                        ? "the job service is busy; try again later"
                                        : "the job could not be stored; try again later");
        for (auto& answer : held)
            answer(response);
    });
}

void LocalJobService::dispatch() {
    struct Start {
        Job job;
        std::chrono::milliseconds timeout;
    };
    std::vector<Start> starts;
    {
        std::lock_guard lock(mutex_);
        // Each free server takes the oldest job waiting for it, whatever its lane.
        for (;;) {
            Lane* next = nullptr;
            std::string server;
            long long oldest = std::numeric_limits<long long>::max();
            for (auto& [key, lane] : lanes_) {
                while (!lane.waiting.empty()) {
                    auto found = jobs_.find(lane.waiting.front());
                    if (found != jobs_.end() && found->second.status == JobStatus::InQueue)
                        break;
                    lane.waiting.pop_front(); // cancelled or timed out while waiting
                }
                if (lane.waiting.empty() || jobs_.at(lane.waiting.front()).seq >= oldest)
                    continue;
                for (const std::string& candidate : lane.servers)
                    if (!running_.contains(candidate)) {
                        next = &lane;
                        server = candidate;
                        oldest = jobs_.at(lane.waiting.front()).seq;
                        break;
                    }
            }
            if (!next)
                break;
            Job& job = jobs_.at(next->waiting.front());
            next->waiting.pop_front();
            job.status = JobStatus::InProgress;
            job.startedMs = now_();
            job.server = server;
            running_[server] = job.id;
            starts.push_back({job, next->executionTimeout});
        }
    }
    for (auto& start : starts)
        run(std::move(start.job), start.timeout);
}

void LocalJobService::run(Job job, std::chrono::milliseconds timeout) {
    write([this, job, timeout] {
        bool cancelled = false;
        {
            std::lock_guard lock(mutex_);
            auto found = jobs_.find(job.id);
            cancelled = found == jobs_.end() || isFinal(found->second.status);
        }
        if (cancelled) { // before it reached the server: nothing to interrupt
            finish(job, {}, {}, std::nullopt);
            return;
        }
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
            std::string failure = "the job's input could not be read";
            finish(job, failure, {}, errorResponse(502, "failed", failure));
            return;
        }
        ClientRequest request{.method = "POST",
                              .url = job.server + *sdapiJobPath(job.apiName),
                              .headers = {{"Content-Type", "application/json"}},
                              .body = std::move(*input),
                              .timeout = timeout};
        client_.send(std::move(request), [this, job, timeout](ClientReply reply) {
            std::string failure = serverFailure(reply, timeout);
            std::optional<Response> relayed;
            if (job.route == JobRoute::Relay)
                relayed = relayedReply(reply);
            finish(job, failure, failure.empty() ? std::move(reply.body) : "", std::move(relayed));
        });
    });
}

void LocalJobService::finish(Job job, std::string failure, std::string output,
                             std::optional<Response> relayed) {
    write([this, job = std::move(job), failure = std::move(failure), output = std::move(output),
           relayed = std::move(relayed)]() mutable {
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
                .field("route", routeName(job.route))
                .field("endpoint", job.endpoint)
                .field("status", statusName(job.status))
                .field("ms", job.finishedMs - job.startedMs);
        }
        std::vector<ReplyFn> held;
        {
            std::lock_guard lock(mutex_);
            if (auto busy = running_.find(job.server);
                busy != running_.end() && busy->second == job.id)
                running_.erase(busy);
            auto found = jobs_.find(job.id);
            // A cancel that came meanwhile wins: its held requests are answered.
            if (!cancelled && found != jobs_.end() && !isFinal(found->second.status)) {
                found->second = job;
                releaseSlotOf(job.uid);
                if (auto waiting = held_.find(job.id); waiting != held_.end()) {
                    held = std::move(waiting->second);
                    held_.erase(waiting);
                }
            }
        }
        for (auto& answer : held)
            answer(relayed ? *relayed : relayRefusal(502, job.error));
        dispatch();
    });
}

void LocalJobService::replyWithOutput(const std::string& id,
                                      std::function<Response(const std::string&)> answer,
                                      std::function<Response(int, const std::string&)> refuse,
                                      ReplyFn reply) {
    bool accepted = readPool_.submit([this, id, answer, refuse, reply] {
        try {
            auto output = store_.output(id);
            reply(output ? answer(*output) : refuse(404, "the job's result has expired"));
        } catch (const std::exception& error) {
            logError(category, "job result not read").field("error", error.what());
            reply(refuse(503, "the job's result cannot be read now; poll again"));
        }
    });
    if (!accepted)
        reply(refuse(503, "the server is busy; poll again"));
}

void LocalJobService::status(const std::string& uid, const std::string& endpoint,
                             const std::string& id, ReplyFn reply) {
    JobView view;
    {
        std::lock_guard lock(mutex_);
        const Job* job = visibleJob(uid, endpoint, id);
        if (!job) {
            reply(jobRefusal(404, noSuchJob, id));
            return;
        }
        view = viewOf(*job);
        if (job->status != JobStatus::Completed) {
            reply(jobResponse(view));
            return;
        }
    }
    replyWithOutput(
        id, [view](const std::string& output) { return jobResponse(view, &output); },
        [id](int status, const std::string& why) { return jobRefusal(status, why, id); }, reply);
}

void LocalJobService::relayResult(const std::string& uid, const std::string& clientId,
                                  ReplyFn reply) {
    JobView view;
    std::string id;
    {
        std::lock_guard lock(mutex_);
        const Job* job = relayJob(uid, clientId);
        if (!job) {
            reply(relayRefusal(404, noSuchJob));
            return;
        }
        view = viewOf(*job);
        if (job->status != JobStatus::Completed) {
            reply(jobResponse(view));
            return;
        }
        id = job->id;
    }
    replyWithOutput(
        id, [view](const std::string& output) { return jobResponse(view, &output); }, relayRefusal,
        reply);
}

void LocalJobService::answerEnded(const Job& job, ReplyFn reply) {
    switch (job.status) {
    case JobStatus::Completed:
        replyWithOutput(
            job.id,
            [](const std::string& output) {
                return Response::text(200, output, "application/json");
            },
            relayRefusal, reply);
        return;
    case JobStatus::Cancelled:
        reply(cancelledReply());
        return;
    case JobStatus::TimedOut:
        reply(errorResponse(504, "timeout", job.error));
        return;
    default:
        reply(errorResponse(502, "failed", job.error));
        return;
    }
}

JobView LocalJobService::cancelJob(Job& job, std::vector<ReplyFn>& heldRequests,
                                   std::string& interruptServer) {
    if (!isFinal(job.status)) {
        if (job.status == JobStatus::InProgress)
            interruptServer = job.server;
        job.status = JobStatus::Cancelled;
        job.finishedMs = now_();
        releaseSlotOf(job.uid);
        if (auto waiting = held_.find(job.id); waiting != held_.end()) {
            heldRequests = std::move(waiting->second);
            held_.erase(waiting);
        }
    }
    return viewOf(job);
}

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

void LocalJobService::cancelFound(const std::function<Job*()>& find, Response notFound,
                                  ReplyFn reply) {
    JobView view;
    Job changed;
    std::vector<ReplyFn> held;
    std::string interruptServer;
    {
        std::lock_guard lock(mutex_);
        Job* job = find();
        if (!job) {
            reply(std::move(notFound));
            return;
        }
        bool open = !isFinal(job->status);
        view = cancelJob(*job, held, interruptServer);
        if (open)
            changed = *job;
    }
    if (!interruptServer.empty())
        interrupt(interruptServer, changed.id);
    if (!changed.id.empty()) {
        logInfo(category, "job cancelled")
            .field("job", changed.id)
            .field("route", routeName(changed.route))
            .field("running", !interruptServer.empty());
        write([this, changed] {
            try {
                store_.saveFinished(changed);
            } catch (const std::exception& error) {
                logError(category, "job cancel not stored").field("error", error.what());
            }
        });
    }
    for (auto& answer : held)
        answer(cancelledReply());
    reply(jobResponse(view));
}

void LocalJobService::cancel(const std::string& uid, const std::string& endpoint,
                             const std::string& id, ReplyFn reply) {
    cancelFound([&]() -> Job* { return visibleJob(uid, endpoint, id) ? &jobs_.at(id) : nullptr; },
                jobRefusal(404, "no such job", id), std::move(reply));
}

void LocalJobService::cancelRelay(const std::string& uid, const std::string& clientId,
                                  ReplyFn reply) {
    cancelFound([&] { return relayJob(uid, clientId); }, relayRefusal(404, noSuchJob),
                std::move(reply));
}

void LocalJobService::sweepUntilStopped() {
    std::unique_lock lock(mutex_);
    while (!sweepWake_.wait_for(lock, settings_.sweepInterval, [this] { return stopping_; })) {
        long long now = now_();
        std::vector<std::string> expired;
        std::vector<Job> timedOut;
        std::vector<std::pair<ReplyFn, Response>> answers;
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            Job& job = it->second;
            if (isFinal(job.status) && job.finishedMs + settings_.resultTtl.count() <= now) {
                expired.push_back(job.id);
                if (job.route == JobRoute::Relay)
                    relayIds_.erase({job.uid, job.clientId});
                it = jobs_.erase(it);
                continue;
            }
            auto ttl = laneOf(job).queueTtl;
            if (job.status == JobStatus::InQueue && job.createdMs + ttl.count() <= now) {
                job.status = JobStatus::TimedOut;
                job.finishedMs = now;
                job.error = "the job waited in the queue longer than " + seconds(ttl);
                releaseSlotOf(job.uid);
                timedOut.push_back(job);
                if (auto waiting = held_.find(job.id); waiting != held_.end()) {
                    for (auto& answer : waiting->second)
                        answers.emplace_back(std::move(answer),
                                             errorResponse(504, "timeout", job.error));
                    held_.erase(waiting);
                }
            }
            ++it;
        }
        if (expired.empty() && timedOut.empty())
            continue;
        lock.unlock();
        for (auto& [answer, response] : answers)
            answer(std::move(response));
        lock.lock();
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
