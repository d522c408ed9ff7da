#pragma once

// diffusion-preview --listen 127.0.0.1:7860 [--step-ms N] [--models FILE] [--max-connections N]

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mureva::diffusion {

struct CommandLine {
    std::string address = "127.0.0.1";
    unsigned short port = 7860; // 0: any free port, printed at start
    std::chrono::milliseconds stepTime{2};
    std::optional<std::string> modelsFile;
    std::optional<std::size_t> maxConnections; // the server's default when absent
};

inline constexpr const char* usageText =
    "usage: diffusion-preview [--listen HOST:PORT] [--step-ms N] [--models FILE]\n"
    "                         [--max-connections N]\n"
    "  --listen   address and port to serve on (default 127.0.0.1:7860; port 0 picks one)\n"
    "  --step-ms  time spent per sampling step in milliseconds (default 2)\n"
    "  --models   JSON list of the checkpoints to serve (default: the built-in list)\n"
    "  --max-connections  connections served at once; more get 503 (default 512)\n";

// Throws std::invalid_argument with a message for the user.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

} // namespace mureva::diffusion
