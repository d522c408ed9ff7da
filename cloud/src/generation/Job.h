#pragma once

#include <optional>
#include <string>

namespace tavelo::generation {

// The serverless service's job statuses; the last four are final.
enum class JobStatus { InQueue, InProgress, Completed, Failed, Cancelled, TimedOut };

const char* statusName(JobStatus status); // "IN_QUEUE", ...
std::optional<JobStatus> parseStatus(const std::string& name);
inline bool isFinal(JobStatus status) {
    return status != JobStatus::InQueue && status != JobStatus::InProgress;
}

// The path a job came by: `run_runpod`, or the relay (`run`) with an id of
// the app's.
enum class JobRoute { Jobs, Relay };

const char* routeName(JobRoute route); // "run_runpod", "run"

// One job of the local job service. Times are Unix milliseconds, so they
// stay meaningful across a restart.
struct Job {
    std::string id{};
    std::string uid{}; // who queued it; nobody else sees it
    JobRoute route = JobRoute::Jobs;
    std::string clientId{}; // the relay's jobs: the id the app gave it
    std::string endpoint{}; // the relay's jobs: the one the body named, if any
    std::string server{};   // the diffusion server it runs on (the relay's: from the start)
    // The servers it may run on, as one key: each server takes the oldest
    // waiting job of the pools it belongs to.
    std::string pool{};
    std::string apiName{}; // "txt2img" or "img2img"
    JobStatus status = JobStatus::InQueue;
    long long seq = 0; // queue order, across every instance
    long long createdMs = 0;
    long long startedMs = 0;
    long long finishedMs = 0;
    long long deadlineMs = 0; // ends TIMED_OUT when still waiting then
    std::string error{};
    long long claim = 0; // the number of the claim it runs under
};

// One line of the list of a user's jobs.
struct ListedJob {
    std::string id{}; // what the app polls with
    JobRoute route = JobRoute::Jobs;
    std::string endpoint{};
    std::string status{};
    long long position = 0;
    long long createdMs = 0;
    long long endedMs = 0;
    std::string error{};
};

// A random identifier that cannot be guessed: 128 bits in the hyphenated form.
std::string newJobId();

// Names from outside that travel into store keys and URLs (endpoint ids, the
// app's job ids): letters, digits, '-' and '_', 1 to 64 of them.
bool isPlainId(const std::string& id);

} // namespace tavelo::generation
