#pragma once

// Requests and replies as the handlers see them. Nothing here depends on the
// networking library, so handlers compile without its heavy headers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mureva::common {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The request body could not be read to its end: the client went away, was
// too slow, framed it wrongly or sent more than the route allows. The server
// answers (or not) by itself; what the handler replies then is not sent.
class BodyCut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request body the handler reads while the client sends it, for routes
// that take bodies too large to hold whole. The server reads from the
// socket only when asked, so a slow handler slows the client down instead of
// filling memory.
class BodyReader {
public:
    virtual ~BodyReader() = default;
    // The length the client announced; nullopt for a chunked body.
    virtual std::optional<std::uint64_t> announcedSize() const = 0;
    // Blocks until the next piece: never empty before the end, empty at the
    // end. The bytes stay valid until the next call. Throws BodyCut.
    virtual std::string_view next() = 0;
};

struct Request {
    std::string method;                        // upper case, as sent: "GET", "POST", ...
    std::string target;                        // as sent, with the query
    std::string path;                          // the target before '?', still percent-encoded
    std::map<std::string, std::string> query;  // decoded query parameters
    std::map<std::string, std::string> params; // decoded path parameters of the matched route
    std::string route;                         // pattern of the matched route, safe to log
    HeaderList headers;
    std::string body;                       // empty when the route streams its body
    std::shared_ptr<BodyReader> bodyReader; // set only on routes that stream their body
    std::string remoteAddress;              // peer IP address, no port

    // Case-insensitive header look-up; the first one when repeated.
    std::optional<std::string_view> header(std::string_view name) const;
    // The path parameter of the route; empty when the route has none by that name.
    const std::string& param(const std::string& name) const;
};

// A reply body the server pulls piece by piece and writes as the client
// takes it, so an object of any size never sits in memory whole. The server
// asks for the next piece only once the last one is written.
class BodySource {
public:
    // The next piece, or nullopt when the body cannot be completed. The
    // bytes stay valid until the next pull or the source's destruction.
    using Deliver = std::function<void(std::optional<std::string_view> piece)>;

    virtual ~BodySource() = default;
    // The body's length, sent as Content-Length.
    virtual std::uint64_t size() const = 0;
    // Calls `deliver` once, from any thread, with at least one byte unless
    // the body failed. Never called again after the body's size was delivered.
    virtual void pull(Deliver deliver) = 0;
};

struct Response {
    int status = 200;
    HeaderList headers;
    std::string body;
    // When set, the body is sent from here instead of `body`. A source that
    // fails after the head went out ends the connection, so the client sees
    // a short body rather than a complete-looking one.
    std::shared_ptr<BodySource> source;

    static Response text(int status, std::string body,
                         std::string contentType = "text/plain; charset=utf-8");
    Response& setHeader(std::string name, std::string value);
    std::optional<std::string_view> header(std::string_view name) const;
};

// Completes one request, once, from any thread. Copies share the same
// request; only the first call is sent. When the last copy goes away without
// a call (a handler forgot or threw), the client gets a 500 instead of
// waiting forever.
class Reply {
public:
    explicit Reply(std::function<void(Response)> send);
    void operator()(Response response) const;
    bool sent() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace mureva::common
