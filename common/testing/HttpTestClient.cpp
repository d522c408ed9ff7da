/*
 * Speaks HTTP/1.1 over one blocking socket and parses replies out of a byte buffer. The
 * constructor connects, sendRaw() writes, and readReply() calls fill() until buffer_ holds a whole
 * head and body. Bytes past that reply stay in buffer_ for the next call, so replies to pipelined
 * requests are read one at a time, in order. Failures to connect or send and timeouts throw, while
 * a connection that ends early gives an empty result.
 */
#include "mureva/testing/HttpTestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace mureva::testing {

// "hello" with chunkBytes 2 becomes chunks of 2, 2 and 1 bytes, then the zero chunk; an empty body
// is the zero chunk alone. Sizes are written in hex, so 16 bytes are announced as "10". chunkBytes
// must be above zero, since the loop advances by it.
std::string chunkedBody(std::string_view body, std::size_t chunkBytes) {
    std::string out;
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunkBytes) {
        const std::string_view piece = body.substr(at, chunkBytes);
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size;
        out += piece;
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string HttpReply::header(const std::string& lowerName) const {
    auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

HttpTestClient::HttpTestClient(unsigned short port, std::chrono::milliseconds timeout,
                               const std::string& host) {
    sockaddr_storage address{};
    socklen_t addressSize = 0;
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        ::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        addressSize = sizeof *v4;
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
               ::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        addressSize = sizeof *v6;
    } else {
        throw std::runtime_error("not an IP address: " + host);
    }
    fd_ = ::socket(address.ss_family, SOCK_STREAM, 0);
    if (fd_ < 0)
        throw std::runtime_error("socket failed");
    // timeval wants whole seconds and the rest in microseconds: 1500 ms gives 1 and 500000.
    timeval tv{};
    tv.tv_sec = timeout.count() / 1000;
    tv.tv_usec = (timeout.count() % 1000) * 1000;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Sends small writes at once instead of holding them back to merge with later ones.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), addressSize) != 0) {
        ::close(fd_);
        throw std::runtime_error("connect failed");
    }
}

HttpTestClient::~HttpTestClient() {
    ::close(fd_);
}

void HttpTestClient::sendRaw(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error return rather than a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("send failed");
        sent += std::size_t(n);
    }
}

void HttpTestClient::finishSending() {
    ::shutdown(fd_, SHUT_WR);
}

// Appends what one recv() delivers. A timeout throws, so that a silent server is not mistaken for
// one that closed; end of stream and other errors, such as a reset, return false.
bool HttpTestClient::fill() {
    char chunk[16384];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        throw std::runtime_error("timed out waiting for the server");
    if (n <= 0)
        return false;
    buffer_.append(chunk, std::size_t(n));
    return true;
}

// Blocks until something arrives or the stream ends. Unread bytes make it false, and a byte
// received here stays in buffer_ for readReply().
bool HttpTestClient::closedByServer() {
    return buffer_.empty() && !fill();
}

std::optional<HttpReply> HttpTestClient::readReply() {
    std::size_t headerEnd;
    while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!fill())
            return std::nullopt;
    HttpReply reply;
    std::string head = buffer_.substr(0, headerEnd);
    buffer_.erase(0, headerEnd + 4);
    std::size_t lineEnd = head.find("\r\n");
    std::string statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 200 OK" is cut after its first space, and stoi stops at the next one, giving 200.
    reply.status = std::stoi(statusLine.substr(statusLine.find(' ') + 1));
    // head lacks the final line end, so the last header line is the one whose search returns npos.
    // A repeated header keeps its last value.
    while (lineEnd != std::string::npos) {
        std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = char(std::tolower((unsigned char)c));
        std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
        reply.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
    }
    // 100 is an interim reply without a body; the real one follows on the same connection.
    if (reply.status == 100)
        return readReply();
    // Without Content-Length the body counts as empty, and whatever follows the head stays in
    // buffer_.
    std::size_t length =
        std::stoul(reply.header("content-length").empty() ? "0" : reply.header("content-length"));
    while (buffer_.size() < length)
        if (!fill())
            return std::nullopt;
    reply.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return reply;
}

HttpReply HttpTestClient::request(const std::string& method, const std::string& target,
                                  const std::string& body, const std::string& extraHeaders) {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!extraHeaders.empty())
        text += extraHeaders + "\r\n";
    // These methods state a length even for an empty body, so the server sees "Content-Length: 0";
    // a GET without a body sends none.
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n" + body;
    sendRaw(text);
    auto reply = readReply();
    if (!reply)
        throw std::runtime_error("the server closed the connection without a reply");
    return *reply;
}

} // namespace mureva::testing
