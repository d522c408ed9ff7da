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

// One job of the local job service. Times are Unix milliseconds, so they
// stay meaningful across a restart.
struct Job {
    std::string id{};
    std::string uid{}; // who queued it; nobody else sees it
    std::string endpoint{};
    std::string apiName{}; // "txt2img" or "img2img"
    JobStatus status = JobStatus::InQueue;
    long long seq = 0; // queue order
    long long createdMs = 0;
    long long startedMs = 0;
    long long finishedMs = 0;
    std::string error{};
};

// A random identifier that cannot be guessed: 128 bits in the hyphenated form.
std::string newJobId();

} // namespace tavelo::generation
