/*
 * Stores each event as its own document, with the UTC day worked out at write time, so that the
 * report can group by a stored string. The report reads the whole collection and counts in memory.
 */
#include "analytics/Analytics.h"

#include <ctime>
#include <map>

namespace tavelo::cloud {

namespace {

constexpr const char* events = "_events";

// Uses UTC whatever the server's time zone: 1700000000 gives 2023-11-14.
std::string dayOf(long long unixSeconds) {
    std::time_t time = std::time_t(unixSeconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

} // namespace

Analytics::Analytics(documents::DocumentStore& store)
    : store_(store) {}

void Analytics::record(const std::string& uid, const std::string& name,
                       const std::optional<std::string>& parameter, long long unixSeconds) {
    // A missing parameter is stored as JSON null, so the field is present in every event.
    nlohmann::ordered_json fields = {
        {"name", name},
        {"parameter", parameter ? nlohmann::ordered_json(*parameter) : nlohmann::ordered_json()},
        {"uid", uid},
        {"day", dayOf(unixSeconds)},
        {"time", unixSeconds}};
    store_.add(events, fields);
}

void Analytics::report(std::ostream& out) {
    // The map's key order, day then name, is what sorts the output.
    std::map<std::pair<std::string, std::string>, long long> counts;
    for (const auto& event : store_.query({.collection = events}))
        ++counts[{event.fields.value("day", ""), event.fields.value("name", "")}];
    for (const auto& [key, count] : counts)
        out << key.first << '\t' << key.second << '\t' << count << '\n';
}

} // namespace tavelo::cloud
