#pragma once

// Jobs on the serverless API: each endpoint id is a serverless endpoint of
// the configured base URL, called with the API key of the settings (sent
// only in the Authorization header, never logged). The input is the web UI
// body itself, or the api-and-payload envelope that some workers expect.
//
// The serverless service does not know our users, so the owner of each job
// id is kept here (in the store, to survive a restart), and a poll for a
// job of someone else is answered as for an unknown job.

#include "GenerationSettings.h"
#include "HttpClient.h"
#include "Job.h"
#include "JobService.h"
#include "mureva/common/WorkerPool.h"

#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tavelo::documents {
class DocumentStore;
}

namespace tavelo::generation {

class RunpodJobService : public JobService {
public:
    RunpodJobService(const GenerationSettings& settings, documents::DocumentStore& store,
                     mureva::common::WorkerPool& storePool, HttpClient& client,
                     std::function<long long()> nowMs);

    void submit(JobRequest request, ReplyFn reply) override;
    void status(const std::string& uid, const std::string& endpoint, const std::string& id,
                ReplyFn reply) override;
    void cancel(const std::string& uid, const std::string& endpoint, const std::string& id,
                ReplyFn reply) override;

    // The user's jobs with the status last seen, while their results are kept.
    std::vector<ListedJob> jobsOf(const std::string& uid);

private:
    struct Owner {
        std::string uid{};
        std::string endpoint{};
        long long createdMs = 0;
        std::string status = "IN_QUEUE"; // the last one the service told us
        long long endedMs = 0;
        std::string error{};
    };

    bool owns(const std::string& uid, const std::string& endpoint, const std::string& id);
    // Keeps a status the service reported, stored when it changed.
    void remember(const std::string& id, const std::string& status, const std::string& error);
    void storeOwner(const std::string& id, const Owner& owner);
    void call(const std::string& endpoint, std::string method, const std::string& path,
              std::string body, std::function<void(ClientReply)> done);
    void forgetExpiredOwners(long long now); // with mutex_ held

    const GenerationSettings& settings_;
    documents::DocumentStore& store_;
    mureva::common::WorkerPool& storePool_;
    HttpClient& client_;
    std::function<long long()> now_;

    std::mutex mutex_;
    std::unordered_map<std::string, Owner> owners_;
    long long lastForget_ = 0;
};

// The body of `run` for the worker protocol, with the execution timeout as policy.
std::string serverlessRunBody(const JobRequest& request, const EndpointSettings& endpoint);

} // namespace tavelo::generation
