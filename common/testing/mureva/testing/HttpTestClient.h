#pragma once

// A blocking HTTP/1.1 client over one loopback connection, for tests only:
// it writes exactly the bytes it is given, so tests can send what a
// well-behaved client never would (broken requests, lying lengths).

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mureva::testing {

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string header(const std::string& lowerName) const;
};

// `body` in chunked framing, in chunks of `chunkBytes`, the last chunk included.
std::string chunkedBody(std::string_view body, std::size_t chunkBytes);

class HttpTestClient {
public:
    // `host` is an IPv4 or IPv6 literal.
    explicit HttpTestClient(unsigned short port,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10),
                            const std::string& host = "127.0.0.1");
    ~HttpTestClient();
    HttpTestClient(const HttpTestClient&) = delete;
    HttpTestClient& operator=(const HttpTestClient&) = delete;

    // One request on the kept-alive connection. Extra headers are whole
    // lines without the line end ("Authorization: Bearer x").
    HttpReply request(const std::string& method, const std::string& target,
                      const std::string& body = {}, const std::string& extraHeaders = {});
    void sendRaw(const std::string& bytes);
    // Half-closes: the server reads end of stream, replies still arrive.
    void finishSending();
    // Reads one reply; nullopt when the server closed the connection first.
    std::optional<HttpReply> readReply();
    // True when the server has closed its side (reads end of stream).
    bool closedByServer();

private:
    bool fill();
    int fd_ = -1;
    std::string buffer_;
};

} // namespace mureva::testing
