#pragma once

#include "DocumentStore.h"

#include <optional>
#include <ostream>
#include <string>

namespace tavelo::cloud {

// Named events with at most one string parameter, one document each in an
// internal collection, summed per day and name by the report.
class Analytics {
public:
    explicit Analytics(documents::DocumentStore& store);

    void record(const std::string& uid, const std::string& name,
                const std::optional<std::string>& parameter, long long unixSeconds);
    // Lines "DAY<TAB>EVENT<TAB>COUNT", by day, then event.
    void report(std::ostream& out);

private:
    documents::DocumentStore& store_;
};

} // namespace tavelo::cloud
