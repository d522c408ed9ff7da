#pragma once

// The HTTP/1.1 server of our programs: keep-alive, a body limit checked
// against Content-Length before the body is read (and while reading chunked
// bodies), body framing as RFC 9112 requires (a malformed request gets a 400
// before the connection closes), read and idle timeouts, a cap on open
// connections, an accept loop that waits out a lack of file descriptors,
// errors caught per connection, one log line and one metrics sample per
// request, graceful stop within a bound. Reply bodies may be streamed from a
// BodySource, and request bodies to routes that ask for it (RouteOptions::
// streamedBody) through a BodyReader.
//
// Usage:
//
//   #include "mureva/common/HttpServer.h"
//   using namespace mureva::common;
//
//   Router router;
//   router.get("/healthz", [](const Request&) { return Response::text(200, "ok\n"); });
//   router.post("/v1/echo", [](const Request& r) {
//       auto body = parseJsonObject(r);
//       if (!body)
//           return errorResponse(body.refusal()); // 400 on bad JSON
//       auto text = requireString(*body, "text");
//       return text ? jsonResponse({{"text", *text}}) : errorResponse(text.refusal());
//   });
//
//   Metrics metrics("myserver_");
//   ServerOptions options;
//   options.address = "127.0.0.1";
//   options.port = 0;                              // 0: any free port
//   HttpServer server(options, router, &metrics);
//   server.start();                                // throws when it cannot listen
//   std::cout << server.port() << "\n";
//   server.runUntilSignalled();                    // SIGINT/SIGTERM, then stop()
//
// Handlers: see Router.h. A handler's Reply may be called from any thread.
// Objects that hold Replies (worker pools) must be stopped before the
// server is destroyed.

#include "mureva/common/Metrics.h"
#include "mureva/common/Router.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace mureva::common {

struct ServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 0;
    std::size_t threads = 2;
    std::size_t maxBodyBytes = 1 << 20; // per request unless the route sets its own
    std::size_t maxHeaderBytes = 16 << 10;
    // Connections served at once; beyond it a new one gets 503 and is closed.
    std::size_t maxConnections = 512;
    std::chrono::milliseconds readTimeout{
        30'000}; // to receive one whole request, from its first byte
    std::chrono::milliseconds idleTimeout{60'000};  // between requests on a kept-alive connection
    std::chrono::milliseconds shutdownGrace{5'000}; // for requests in progress at stop()
    std::string logCategory = "http";
};

class HttpServer {
public:
    HttpServer(ServerOptions options, const Router& router, Metrics* metrics = nullptr);
    ~HttpServer(); // stop()s
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens without serving yet, so that port() is known before
    // the routes are complete. start() does it when not done before.
    void listen();
    // Starts the threads that serve. The router must not change after this.
    void start();
    // The bound port (useful with port 0).
    unsigned short port() const;
    // Stops accepting, closes idle connections, lets requests in progress end
    // (up to shutdownGrace), then stops the threads. Idempotent.
    void stop();
    // Blocks until SIGINT or SIGTERM arrives or stop() is called, then stop()s.
    void runUntilSignalled();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mureva::common
