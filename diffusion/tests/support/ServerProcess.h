#pragma once

// A real diffusion-preview process on a free loopback port, for tests.

#include "mureva/testing/HttpTestClient.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace mureva::diffusion::testing {

struct JsonReply {
    int status = 0;
    std::string text;
    nlohmann::ordered_json json; // discarded when the body is not JSON
};

// How the process starts besides its arguments.
struct ProcessSetup {
    std::optional<rlim_t> maxOpenFiles; // its RLIMIT_NOFILE
    std::string stderrFile;             // where its log goes; empty: the test's stderr
};

class ServerProcess {
public:
    // Extra command-line arguments after "--listen 127.0.0.1:0".
    explicit ServerProcess(std::vector<std::string> arguments = {"--step-ms", "0"},
                           const ProcessSetup& setup = {});
    ~ServerProcess(); // SIGTERM, then SIGKILL if it does not end in time
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short port() const { return port_; }
    pid_t pid() const { return pid_; }
    JsonReply get(const std::string& target) const;
    JsonReply post(const std::string& target, const std::string& body) const;
    JsonReply post(const std::string& target, const nlohmann::ordered_json& body) const {
        return post(target, body.dump());
    }

private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

} // namespace mureva::diffusion::testing
