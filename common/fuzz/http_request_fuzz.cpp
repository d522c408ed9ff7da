// Sends each input as the raw bytes of one connection to a real HttpServer
// on loopback, closes the sending side and reads whatever comes back. The
// server must not crash, hang or leak, and every reply it writes must be an
// HTTP response. Its routes read the body with the shared JSON reader and
// write the value back, so deep or odd bodies reach the code that walks them.

#include "mureva/common/HttpServer.h"
#include "mureva/common/Json.h"
#include "mureva/common/Log.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace mureva::common;

namespace {

struct FuzzedServer {
    FuzzedServer() {
        router.post("/json", [](const Request& r) {
            auto body = parseJsonObject(r);
            return body ? jsonResponse(*body) : errorResponse(body.refusal());
        });
        router.get("/hello", [](const Request&) { return Response::text(200, "hello"); });
        router.add(
            "POST", "/small", [](const Request& r) { return Response::text(200, r.body); },
            RouteOptions{256});
        ServerOptions options;
        options.maxBodyBytes = 64 << 10;
        options.readTimeout = std::chrono::seconds(2);
        options.idleTimeout = std::chrono::seconds(2);
        server = std::make_unique<HttpServer>(options, router, &metrics);
        server->start();
    }

    Router router;
    Metrics metrics{"fuzz_"};
    std::unique_ptr<HttpServer> server;
};

FuzzedServer* fuzzed = nullptr;

int connectToServer() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{10, 0}; // far beyond the server's own timeouts: a hang is a finding
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(fuzzed->server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::abort();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogLevel(LogLevel::Error);
    fuzzed = new FuzzedServer; // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = connectToServer();
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server refused the rest and closed: its reply still counts
        sent += std::size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char chunk[16384];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            std::abort(); // the server neither answered nor closed
        if (n <= 0)
            break;
        reply.append(chunk, std::size_t(n));
    }
    ::close(fd);
    if (!reply.empty() && reply.compare(0, 7, "HTTP/1.") != 0)
        std::abort();
    return 0;
}
