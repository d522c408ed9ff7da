#pragma once

// Stand-ins on loopback for what the generation module talks to, run inside
// the test process so tests can see and steer them:
// - RecordingProxy sits between tavelo-cloud and diffusion-preview, keeps
//   every body it receives, and can hold requests or answer an error;
// - FakeServerless speaks the serverless job API, keeps each job's body and
//   Authorization header, and lets the test set each job's status and output.

#include "HttpClient.h"
#include "mureva/common/HttpServer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavelo::generation::testing {

struct Received {
    std::string path;
    nlohmann::ordered_json body;
};

class RecordingProxy {
public:
    explicit RecordingProxy(std::string target);
    ~RecordingProxy();

    std::string url() const;
    std::vector<Received> received() const;
    // Held requests wait (received, not forwarded) until release().
    void hold(bool on);
    void release();
    std::size_t waiting() const;
    // Answer every job with this status and body instead of forwarding.
    void failWith(int status, std::string body);

private:
    void forward(mureva::common::Request request, mureva::common::Reply reply);

    std::string target_;
    HttpClient client_;
    mureva::common::Router router_;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
    bool holding_ = false;
    std::vector<std::pair<mureva::common::Request, mureva::common::Reply>> held_;
    std::optional<std::pair<int, std::string>> failure_;
    mureva::common::HttpServer server_;
};

struct ServerlessJob {
    std::string endpoint;
    std::string authorization;
    nlohmann::ordered_json body;
    nlohmann::ordered_json state; // the status reply
};

class FakeServerless {
public:
    FakeServerless();
    std::string url() const;
    std::optional<ServerlessJob> job(const std::string& id) const;
    void setState(const std::string& id, nlohmann::ordered_json state);

private:
    mureva::common::Router router_;
    mutable std::mutex mutex_;
    std::map<std::string, ServerlessJob> jobs_;
    int next_ = 1;
    mureva::common::HttpServer server_;
};

} // namespace tavelo::generation::testing
