/*
 * Turns job statuses and routes into the text used in records and replies, checks names that come
 * from outside and makes new job ids. Writing and parsing a status share one table, so a known
 * name survives the round trip.
 */
#include "Job.h"

#include <array>
#include <cctype>
#include <random>

namespace tavelo::generation {

namespace {
// Indexed by the value of JobStatus, so the order must follow the enum's.
constexpr std::array<const char*, 6> names = {"IN_QUEUE", "IN_PROGRESS", "COMPLETED",
                                              "FAILED",   "CANCELLED",   "TIMED_OUT"};
}

const char* statusName(JobStatus status) {
    return names[static_cast<std::size_t>(status)];
}

std::optional<JobStatus> parseStatus(const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i])
            return static_cast<JobStatus>(i);
    return std::nullopt;
}

const char* routeName(JobRoute route) {
    return route == JobRoute::Relay ? "run" : "run_runpod";
}

bool isPlainId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

// Each digit takes the low four bits of one draw; 32 digits in groups of 8-4-4-4-12 make the 128
// bits.
std::string newJobId() {
    thread_local std::random_device device; // /dev/urandom on Linux
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (int group : {8, 4, 4, 4, 12}) {
        if (!id.empty())
            id += '-';
        for (int i = 0; i < group; ++i)
            id += hex[device() & 15];
    }
    return id;
}

} // namespace tavelo::generation
