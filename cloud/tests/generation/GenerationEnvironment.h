#pragma once

// Everything a generation test runs against, started fresh per test on
// loopback: diffusion-preview, the recording proxy in front of it, the fake
// serverless API, and tavelo-cloud with a generation.json naming them.
//
// Endpoints of that configuration:
//   sd-local     local service on the proxy
//   sd-ttl       local, jobs wait at most 300 ms in the queue
//   sd-slow      local, 300 ms execution timeout
//   sd-down      local, on a port where nothing listens
//   rp-plain     serverless, plain input      rp-envelope  serverless, api-and-payload envelope

#include "Peers.h"
#include "ServerProcess.h"
#include "TestDatabase.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace tavelo::generation::testing {

using nlohmann::ordered_json;

inline constexpr const char* serverlessKey = "test-serverless-key-5f2c";

struct Reply {
    int status = 0;
    ordered_json json; // null when the body is not JSON
    std::string body;
};

// The job records the app sends, by kind: "txt2img", "txt2img-batch",
// "img2img", "inpaint", "upscale", "pose".
ordered_json appJob(const std::string& kind, const std::string& endpoint,
                    const std::string& pictureBase64);

class GenerationEnvironment {
public:
    // `overrides` is merged into the generation settings (a JSON merge patch);
    // "{diffusion}" in it stands for diffusion-preview's address. `backend`
    // is the document store: "sqlite", or "postgres" on a fresh schema.
    explicit GenerationEnvironment(const ordered_json& overrides = ordered_json::object(),
                                   const std::string& backend = "sqlite");
    ~GenerationEnvironment();

    // Only on "postgres" without MUREVA_TEST_POSTGRES_URL: nothing runs.
    bool unavailable() const { return !cloud_; }

    RecordingProxy& proxy() { return *proxy_; }
    FakeServerless& serverless() { return *serverless_; }
    ServerProcess& diffusion() { return *diffusion_; }
    void restartCloud();
    // Another tavelo-cloud on the same database and keys (on SQLite in the
    // same data folder, on PostgreSQL in one of its own), as behind a
    // balancer; its index for `at`. The first instance is 0.
    std::size_t addInstance();
    ServerProcess& instance(std::size_t index) { return index ? *others_.at(index - 1) : *cloud_; }

    Reply post(const std::string& path, const std::string& body, const std::string& token) const {
        return postAt(0, path, body, token);
    }
    Reply post(const std::string& path, const ordered_json& body, const std::string& token) const {
        return post(path, body.dump(), token);
    }
    Reply postAt(std::size_t index, const std::string& path, const std::string& body,
                 const std::string& token) const;
    Reply callDiffusion(const std::string& path, const ordered_json& body) const;
    Reply get(const std::string& path, const std::string& token) const;
    std::string guestToken() const;
    // A small real picture painted by diffusion-preview.
    std::string picture() const;

    Reply poll(const std::string& id, const std::string& endpoint, const std::string& token,
               std::size_t at = 0) const;
    // Polls until the status is one of `statuses` (bounded; throws after it).
    Reply waitForStatus(const std::string& id, const std::string& endpoint,
                        const std::string& token, const std::set<std::string>& statuses,
                        std::size_t at = 0) const;
    // A GET of any target of an instance ("/metrics").
    Reply getAt(std::size_t index, const std::string& target) const;
    unsigned short cloudPort() const { return cloud_->port(); }

private:
    std::filesystem::path dataDir_;
    std::unique_ptr<documents::testing::TestDatabase> database_;
    std::unique_ptr<ServerProcess> diffusion_;
    std::unique_ptr<RecordingProxy> proxy_;
    std::unique_ptr<FakeServerless> serverless_;
    std::unique_ptr<ServerProcess> cloud_;
    std::string backend_;
    std::vector<std::filesystem::path> otherDataDirs_;
    std::vector<std::unique_ptr<ServerProcess>> others_;
};

// Waits for a condition with a bound instead of sleeping a fixed time.
void waitUntil(const std::function<bool()>& condition, const char* what);

} // namespace tavelo::generation::testing
