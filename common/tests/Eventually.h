#pragma once

// What the server tests wait for: a condition that comes true on another
// thread, and the server's count of open connections.

#include "mureva/common/Metrics.h"

#include <chrono>
#include <string>
#include <thread>

namespace mureva::testing {

// Waits until the condition holds, at most 10 s.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// The gauge of a server whose metrics are named "test_".
inline double openConnections(const common::Metrics& metrics) {
    const std::string text = metrics.render();
    const std::string name = "\ntest_http_open_connections ";
    return std::stod(text.substr(text.find(name) + name.size()));
}

} // namespace mureva::testing
