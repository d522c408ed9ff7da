#pragma once

// An asynchronous HTTP/1.1 client for the peers the generation module talks
// to (sdapi/v1 servers, the serverless job API). Requests wait on sockets,
// not on threads: a relay held open for minutes costs no thread. One new
// connection per request, http or https (peer certificate and host name
// verified), a deadline for the whole exchange and a cap on the reply size.

#include "mureva/common/Http.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tavelo::generation {

struct ClientRequest {
    std::string method = "GET";
    std::string url{};
    mureva::common::HeaderList headers{};
    std::string body{};
    std::chrono::milliseconds timeout{60'000};
    std::size_t maxReplyBytes = 256u << 20;
};

struct ClientReply {
    bool delivered = false; // a whole reply arrived (any status)
    bool timedOut = false;
    std::string error{}; // why nothing was delivered, without the request's headers
    int status = 0;
    std::string contentType{};
    std::string body{};
};

class HttpClient {
public:
    using Callback = std::function<void(ClientReply)>;

    explicit HttpClient(std::size_t threads = 1);
    ~HttpClient(); // stop()s
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // `done` runs once on a client thread; it must not block for long.
    void send(ClientRequest request, Callback done);
    // Abandons requests in flight (their callbacks do not run) and joins.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavelo::generation
