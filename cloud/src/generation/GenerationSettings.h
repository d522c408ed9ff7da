#pragma once

// Settings of the generation module, read from a JSON file (all keys
// optional; see docs/cloud-api.md for the shape):
//
//   {"base_path": "/v1/generation", "default_server": "http://127.0.0.1:7860",
//    "endpoints": {"*": {"service": "local"},
//                  "sd15-photoreal": {"service": "local", "servers": ["http://..."]},
//                  "sd15-anime": {"service": "runpod", "runpod_base_url": "https://...",
//                                 "api_key_env": "TAVELO_RUNPOD_KEY", "worker_protocol":
//                                 "envelope"}}}
//
// The endpoint "*" serves every endpoint id not listed; without it, unknown
// ids are refused. The RunPod API key is never written in this file: it
// comes from the environment variable or the owner-only file named here.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavelo::generation {

enum class ServiceKind { Local, Runpod };
enum class WorkerProtocol { PlainInput, ApiEnvelope };

struct EndpointSettings {
    ServiceKind service = ServiceKind::Local;
    // local: one worker per server, each running one job at a time.
    std::vector<std::string> servers;
    std::chrono::milliseconds executionTimeout{600'000};
    std::chrono::milliseconds queueTtl{24 * 3600'000};
    // runpod
    std::string runpodBaseUrl = "https://api.runpod.ai/v2";
    std::string apiKey; // resolved at load time; never logged
    WorkerProtocol protocol = WorkerProtocol::PlainInput;
};

struct GenerationSettings {
    std::string basePath = "/v1/generation";
    std::string defaultServer = "http://127.0.0.1:7860";
    std::size_t maxBodyBytes = 32u << 20;
    std::chrono::milliseconds relayTimeout{600'000};
    std::chrono::milliseconds progressTimeout{10'000};
    std::chrono::milliseconds resultTtl{30 * 60'000};
    std::chrono::milliseconds sweepInterval{1'000};
    std::size_t perUserQueueLimit = 8;
    // A job's claim lasts `lease` past its holder's last heartbeat; then any
    // instance on the database may run the job again.
    std::chrono::milliseconds lease{10'000};
    std::chrono::milliseconds heartbeat{1'000};
    std::map<std::string, EndpointSettings> endpoints{{"*", EndpointSettings{}}};

    // The settings of an endpoint id ("*" when not listed), or nullptr.
    const EndpointSettings* endpoint(const std::string& id) const;
    // The servers that run an endpoint's jobs: its own, else the default.
    std::vector<std::string> serversOf(const EndpointSettings& endpoint) const;
};

// Throws std::runtime_error naming the file and the bad key.
GenerationSettings loadGenerationSettings(const std::filesystem::path& file);
GenerationSettings parseGenerationSettings(const std::string& jsonText);

// Endpoint ids travel into store keys and serverless URLs: letters, digits,
// '-' and '_', 1 to 64 of them.
bool isValidEndpointId(const std::string& id);

} // namespace tavelo::generation
