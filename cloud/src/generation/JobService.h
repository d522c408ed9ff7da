#pragma once

// A service that runs the jobs of `run_runpod`: the local one or the
// serverless API. Every call answers exactly once through `reply`, with a
// RunpodResponseData body (JobReplies.h), from any thread.

#include "mureva/common/Http.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tavelo::generation {

using ReplyFn = std::function<void(mureva::common::Response)>;

struct JobRequest {
    std::string uid{};
    std::string endpoint{};
    std::string apiName{};            // "txt2img" or "img2img"
    nlohmann::ordered_json payload{}; // already adapted for the web UI
    std::string clientId{};           // the relay's jobs: the app's id for it
    std::string server{};             // the relay's jobs: where it runs
};

class JobService {
public:
    virtual ~JobService() = default;
    // "IN_QUEUE" with the job's id, or a refusal.
    virtual void submit(JobRequest request, ReplyFn reply) = 0;
    // The job's status; 404 for a job that is unknown, expired or someone else's.
    virtual void status(const std::string& uid, const std::string& endpoint, const std::string& id,
                        ReplyFn reply) = 0;
    virtual void cancel(const std::string& uid, const std::string& endpoint, const std::string& id,
                        ReplyFn reply) = 0;
};

} // namespace tavelo::generation
