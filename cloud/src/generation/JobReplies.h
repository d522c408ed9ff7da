#pragma once

// The replies of the job path, shaped as the app's RunpodResponseData:
// {"delayTime", "executionTime", "id", "status", "output"?, "error"?}.

#include "mureva/common/Http.h"

#include <string>

namespace tavelo::generation {

struct JobView {
    std::string id{};
    std::string status{};
    long long delayTime = 0;     // ms in the queue
    long long executionTime = 0; // ms running
    std::string error{};
    long long position = 0; // IN_QUEUE: 1-based place in the queue; 0: not shown
};

// `outputJson`, when given, is a JSON text put in as "output" unparsed, so a
// result of many megabytes is not parsed again for every poll.
mureva::common::Response jobResponse(const JobView& job, const std::string* outputJson = nullptr,
                                     int httpStatus = 200);
// A job or poll that was not accepted: status "FAILED" and the reason.
mureva::common::Response jobRefusal(int httpStatus, const std::string& error,
                                    const std::string& id = {});

} // namespace tavelo::generation
