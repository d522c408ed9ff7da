// The only translation unit that includes Boost.Asio and Boost.Beast.
#include "mureva/common/HttpServer.h"

#include "mureva/common/Log.h"
#include "mureva/common/PercentEncoding.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <utility> // before asio/awaitable.hpp: Boost 1.74 misses it with GCC 12

namespace mureva::common {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::io_context::executor_type>;

// How long the accept loop waits after a failed accept, and how often at
// most it says so in the log.
constexpr std::chrono::milliseconds acceptPause{50};
constexpr std::chrono::seconds acceptFailureLogInterval{10};

namespace {

struct Connection {
    Connection(tcp::socket socket, Strand connectionStrand)
        : strand(std::move(connectionStrand))
        , stream(std::move(socket)) {}

    Strand strand;
    beast::tcp_stream stream;
    bool idle = true; // waiting for the next request; guarded by the server's mutex
};

Outcome<std::map<std::string, std::string>> parseQuery(std::string_view query) {
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        std::size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (pair.empty())
            continue;
        std::size_t equals = pair.find('=');
        auto key = percentDecode(pair.substr(0, equals), true);
        auto value = percentDecode(
            equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
        if (!key || !value)
            return ErrorReply{400, "invalid-argument", "malformed percent-encoding in the query"};
        out.emplace(std::move(*key), std::move(*value));
    }
    return out;
}

using BodyParser = http::request_parser<http::buffer_body>;

// One request and what answering it needs.
struct Exchange {
    Request request;
    std::string remote; // the client's address, kept for the log once request is handled
    std::optional<Response> response; // set when refused before reaching the router
    std::string method = "-";
    std::string route = "-";
    unsigned version = 11;
    bool keepAlive = false;
    bool closing = false; // refused: where the request ends is unknown, so close after the reply
    bool gone = false;    // the client went away while its body was read: nobody to answer
    std::chrono::steady_clock::time_point started;
    // For a route that streams its body: the parser, its head read, the body not yet.
    std::unique_ptr<BodyParser> bodyParser;
    std::size_t bodyLimit = 0;
    // What is left of readTimeout for the client to send the body in: the
    // time a handler spends storing pieces is not the client's.
    std::chrono::steady_clock::duration readLeft{};

    void refuse(Response refusal) {
        response = std::move(refusal);
        keepAlive = false;
        closing = true;
    }
};

// A fault of the request's bytes (answered with 400) rather than of the
// connection (nobody to answer).
bool isMalformed(const beast::error_code& ec) {
    return ec.category() == beast::error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream;
}

std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The transfer codings named, in order, over every Transfer-Encoding field.
std::vector<std::string> transferCodings(const http::request_header<>& head) {
    std::vector<std::string> codings;
    auto [first, last] = head.equal_range(http::field::transfer_encoding);
    for (auto field = first; field != last; ++field) {
        std::string_view value(field->value().data(), field->value().size());
        while (!value.empty()) {
            std::size_t comma = value.find(',');
            std::string_view element = value.substr(0, comma);
            value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
            std::size_t begin = element.find_first_not_of(" \t");
            if (begin == std::string_view::npos)
                continue; // lists may hold empty elements
            element = element.substr(begin, element.find_last_not_of(" \t") - begin + 1);
            codings.push_back(lowercase(element));
        }
    }
    return codings;
}

// How the body is framed, as RFC 9112 requires of a request: with
// Transfer-Encoding, chunked must be the last coding and applied once, and
// neither Content-Length nor HTTP/1.0 may come with it. Beast would read a
// request whose last coding is not chunked as having no body, and answer
// whatever the body holds as the next request.
Refused framingProblem(const http::request_header<>& head) {
    if (head.find(http::field::transfer_encoding) == head.end())
        return std::nullopt;
    std::vector<std::string> codings = transferCodings(head);
    if (head.version() < 11)
        return ErrorReply{400, "bad-request", "Transfer-Encoding in an HTTP/1.0 request"};
    if (head.find(http::field::content_length) != head.end())
        return ErrorReply{400, "bad-request", "both Content-Length and Transfer-Encoding"};
    if (codings.empty() || codings.back() != "chunked" ||
        std::count(codings.begin(), codings.end(), "chunked") > 1)
        return ErrorReply{400, "bad-request",
                          "Transfer-Encoding must end with chunked, applied once"};
    if (codings.size() > 1)
        return ErrorReply{501, "not-implemented", "only the chunked transfer coding is supported"};
    return std::nullopt;
}

http::response<http::string_body> toWire(Response response, unsigned version, bool keepAlive) {
    http::response<http::string_body> reply;
    reply.version(version ? version : 11);
    reply.result(unsigned(response.status));
    for (auto& [name, value] : response.headers)
        reply.insert(name, value);
    reply.body() = std::move(response.body);
    reply.keep_alive(keepAlive);
    reply.prepare_payload();
    return reply;
}

// The request as the handler sees it, from the head the parser read.
template <typename Head>
void fillRequest(Exchange& exchange, const Head& head, std::string path, std::string target,
                 const std::string& remote) {
    Request& request = exchange.request;
    request.method = exchange.method;
    request.path = std::move(path);
    for (const auto& field : head)
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.target = std::move(target);
    request.remoteAddress = remote;
}

// Why reading a body failed: a refusal to send, or nobody left to send it to.
Refused bodyFailure(const beast::error_code& ec, std::size_t limit) {
    if (ec == http::error::body_limit)
        return ErrorReply{413, "payload-too-large",
                          "the body exceeds " + std::to_string(limit) + " bytes"};
    if (isMalformed(ec))
        return ErrorReply{400, "bad-request", "malformed request body: " + ec.message()};
    return std::nullopt;
}

// What a handler's thread and the connection's strand share while a
// streamed body is read. The strand reads into the buffer only while the
// handler waits for a piece, so a piece is handed over without a copy.
class SocketBodyReader : public BodyReader {
public:
    static constexpr std::size_t pieceBytes = 256 << 10;

    // `wake` brings the strand to look at the state again; `patience` bounds
    // each wait of the handler even if the strand never answered.
    SocketBodyReader(std::optional<std::uint64_t> announced,
                     std::chrono::steady_clock::duration patience, std::function<void()> wake)
        : announced_(announced)
        , patience_(patience)
        , wake_(std::move(wake))
        , buffer_(pieceBytes, '\0') {}

    std::optional<std::uint64_t> announcedSize() const override { return announced_; }

    std::string_view next() override {
        std::unique_lock lock(mutex_);
        if (state_ == State::Ready)
            state_ = State::Idle;
        if (state_ == State::Idle) {
            state_ = State::Wanted;
            wake_();
            if (!changed_.wait_for(lock, patience_, [this] { return state_ != State::Wanted; }))
                state_ = State::Cut;
        }
        if (state_ == State::Cut)
            throw BodyCut("the request body was cut short");
        if (state_ == State::Ended)
            return {};
        return std::string_view(buffer_.data(), pieceSize_);
    }

    // On the strand:
    bool wanted() {
        std::lock_guard lock(mutex_);
        return state_ == State::Wanted;
    }
    char* buffer() { return buffer_.data(); }
    void deliver(std::size_t size) { settle(State::Ready, size); }
    void end() { settle(State::Ended, 0); }
    void cut() { settle(State::Cut, 0); }

    // From the handler's Reply, on any thread.
    void replied(Response response) {
        {
            std::lock_guard lock(mutex_);
            reply_ = std::move(response);
        }
        wake_();
    }
    std::optional<Response> takeReply() {
        std::lock_guard lock(mutex_);
        return std::exchange(reply_, std::nullopt);
    }

private:
    enum class State { Idle, Wanted, Ready, Ended, Cut };

    void settle(State state, std::size_t size) {
        std::lock_guard lock(mutex_);
        if (state_ == State::Cut)
            return; // the handler stopped waiting
        state_ = state;
        pieceSize_ = size;
        changed_.notify_all();
    }

    const std::optional<std::uint64_t> announced_;
    const std::chrono::steady_clock::duration patience_;
    const std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Idle;
    std::string buffer_;
    std::size_t pieceSize_ = 0;
    std::optional<Response> reply_;
};

} // namespace

class HttpServer::Impl {
public:
    Impl(ServerOptions serverOptions, const Router& serverRouter, Metrics* serverMetrics)
        : options(std::move(serverOptions))
        , router(serverRouter)
        , metrics(serverMetrics) {}

    void listen();
    void start();
    void stop();
    void runUntilSignalled();

    ServerOptions options;
    const Router& router;
    Metrics* metrics;

    asio::io_context ioc;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    tcp::acceptor acceptor{ioc};
    std::optional<asio::signal_set> signals;
    std::vector<std::thread> threads;
    unsigned short boundPort = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::shared_ptr<Connection>> connections;
    // Bodies being read for a handler: cut at stop, so no handler waits on
    // a strand that will not run again.
    std::set<std::shared_ptr<SocketBodyReader>> streamedBodies;
    bool stopping = false;
    bool stopped = false;
    bool signalled = false;

    // Accept failures since the last line about them, and when it was written.
    long long unloggedAcceptFailures = 0;
    std::optional<std::chrono::steady_clock::time_point> acceptFailureLogged;

private:
    asio::awaitable<void> acceptLoop();
    void noteAcceptFailure(const beast::error_code& ec);
    bool admit(const std::shared_ptr<Connection>& connection, bool& full);
    asio::awaitable<void> refuseConnection(tcp::socket socket);
    asio::awaitable<void> session(std::shared_ptr<Connection> connection);
    asio::awaitable<std::optional<Exchange>>
    readRequest(Connection& connection, beast::flat_buffer& buffer, const std::string& remote);
    // Whether the connection stays open for another request.
    asio::awaitable<bool> answer(Connection& connection, Exchange& exchange,
                                 beast::flat_buffer& buffer);
    asio::awaitable<Response> handle(Request request, std::string& route);
    // Runs the handler of a streamed route, reading the body as it asks;
    // leaves the reply, a refusal or `gone` in the exchange.
    // `refused`: the reply already known, sent once the body was read.
    asio::awaitable<void> handleStreamed(Connection& connection, Exchange& exchange,
                                         beast::flat_buffer& buffer,
                                         std::optional<Response> refused);
    // Reads the next piece into `into`; false when the body failed, the
    // exchange then holding the refusal or `gone`.
    asio::awaitable<bool> readPiece(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                    Exchange& exchange, char* into, std::size_t& got);
    // Writes the source's pieces after the head; false when the body could
    // not be completed and the connection must end.
    asio::awaitable<bool> sendBody(beast::tcp_stream& stream, BodySource& source);
    bool setIdle(Connection& connection, bool idle);
    void forget(const std::shared_ptr<Connection>& connection);
    static asio::awaitable<void> lingeringClose(beast::tcp_stream& stream);
};

void HttpServer::Impl::listen() {
    if (acceptor.is_open())
        return;
    tcp::endpoint endpoint(asio::ip::make_address(options.address), options.port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    boundPort = acceptor.local_endpoint().port();
}

void HttpServer::Impl::start() {
    listen();
    if (metrics) {
        metrics->describe("http_accept_failures_total",
                          "failed accepts (reason: descriptors when out of file descriptors)");
        metrics->describe("http_connections_refused_total",
                          "connections answered 503 because maxConnections were open");
        metrics->addGauge("http_open_connections", "connections being served", [this] {
            std::lock_guard lock(mutex);
            return double(connections.size());
        });
    }
    work.emplace(ioc.get_executor());
    asio::co_spawn(ioc, acceptLoop(), [](std::exception_ptr error) {
        if (error)
            logError("http", "accept loop ended by an exception");
    });
    for (std::size_t i = 0; i < std::max<std::size_t>(1, options.threads); ++i)
        threads.emplace_back([this] { ioc.run(); });
}

asio::awaitable<void> HttpServer::Impl::acceptLoop() {
    asio::steady_timer pause(ioc);
    for (;;) {
        beast::error_code ec;
        tcp::socket socket =
            co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open())
                co_return;
            if (ec == asio::error::connection_aborted)
                continue; // the client left before we took it
            // Out of descriptors or memory the next accept fails at once
            // again: wait for connections to close rather than spin.
            noteAcceptFailure(ec);
            pause.expires_after(acceptPause);
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        socket.set_option(tcp::no_delay(true), ec);
        auto connection = std::make_shared<Connection>(std::move(socket), asio::make_strand(ioc));
        bool full = false;
        if (!admit(connection, full)) {
            if (full)
                asio::co_spawn(asio::make_strand(ioc),
                               refuseConnection(std::move(connection->stream.socket())),
                               asio::detached);
            continue;
        }
        asio::co_spawn(
            connection->strand, session(connection), [this, connection](std::exception_ptr error) {
                if (error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& e) {
                        logError(options.logCategory, "connection failed").field("error", e.what());
                    }
                }
                forget(connection);
            });
    }
}

void HttpServer::Impl::noteAcceptFailure(const beast::error_code& ec) {
    bool outOfDescriptors = ec == asio::error::no_descriptors ||
                            ec == beast::error_code(ENFILE, asio::error::get_system_category());
    if (metrics)
        metrics->increment("http_accept_failures_total",
                           {{"reason", outOfDescriptors ? "descriptors" : "other"}});
    ++unloggedAcceptFailures;
    auto now = std::chrono::steady_clock::now();
    if (acceptFailureLogged && now - *acceptFailureLogged < acceptFailureLogInterval)
        return;
    logWarning(options.logCategory, "accept failed")
        .field("error", ec.message())
        .field("failures", unloggedAcceptFailures);
    unloggedAcceptFailures = 0;
    acceptFailureLogged = now;
}

bool HttpServer::Impl::admit(const std::shared_ptr<Connection>& connection, bool& full) {
    std::lock_guard lock(mutex);
    if (stopping)
        return false;
    full = connections.size() >= options.maxConnections;
    if (full)
        return false;
    connections.insert(connection);
    return true;
}

asio::awaitable<void> HttpServer::Impl::refuseConnection(tcp::socket socket) {
    if (metrics)
        metrics->increment("http_connections_refused_total");
    beast::tcp_stream stream(std::move(socket));
    Response busy = router.formatError(
        ErrorReply{503, "unavailable", "the server has too many open connections"});
    busy.headers.emplace_back("Retry-After", "1");
    auto reply = toWire(std::move(busy), 11, false);
    beast::error_code ec;
    stream.expires_after(std::chrono::seconds(1));
    co_await http::async_write(stream, reply, asio::redirect_error(asio::use_awaitable, ec));
    if (!ec)
        co_await lingeringClose(stream);
}

bool HttpServer::Impl::setIdle(Connection& connection, bool idle) {
    std::lock_guard lock(mutex);
    connection.idle = idle;
    return !stopping;
}

void HttpServer::Impl::forget(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex);
    connections.erase(connection);
    changed.notify_all();
}

asio::awaitable<Response> HttpServer::Impl::handle(Request request, std::string& route) {
    // The router may reply from another thread; the reply comes back to this
    // connection's strand before the coroutine continues.
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(Response)>(
        [this, &request, &route](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            auto holder = std::make_shared<decltype(handler)>(std::move(handler));
            route = router.dispatch(
                std::move(request), Reply([holder, executor](Response response) {
                    asio::post(executor, [holder, r = std::move(response)]() mutable {
                        (*holder)(std::move(r));
                    });
                }));
        },
        asio::use_awaitable);
}

namespace {

asio::awaitable<std::optional<std::string_view>> nextPiece(BodySource& source) {
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                            void(std::optional<std::string_view>)>(
        [&source](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            auto holder = std::make_shared<decltype(handler)>(std::move(handler));
            source.pull([holder, executor](std::optional<std::string_view> piece) {
                asio::post(executor, [holder, piece] { (*holder)(piece); });
            });
        },
        asio::use_awaitable);
}

} // namespace

asio::awaitable<bool> HttpServer::Impl::sendBody(beast::tcp_stream& stream, BodySource& source) {
    std::uint64_t left = source.size();
    while (left > 0) {
        std::optional<std::string_view> piece = co_await nextPiece(source);
        if (!piece || piece->empty() || piece->size() > left) {
            logWarning(options.logCategory, "reply body cut short")
                .field("missing", (long long)left);
            co_return false;
        }
        // Each piece has readTimeout to leave: a client that stops reading is
        // let go, one that reads slowly is not.
        stream.expires_after(options.readTimeout);
        beast::error_code ec;
        co_await asio::async_write(stream, asio::buffer(piece->data(), piece->size()),
                                   asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return false;
        left -= piece->size();
    }
    co_return true;
}

asio::awaitable<void> HttpServer::Impl::lingeringClose(beast::tcp_stream& stream) {
    // Reading what the client still sends lets it see our reply instead of a
    // reset when we refuse a body it is still uploading.
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(std::chrono::seconds(1));
    std::array<char, 16 << 10> sink;
    std::size_t drained = 0;
    while (!ec && drained < (4 << 20)) {
        drained += co_await stream.async_read_some(asio::buffer(sink),
                                                   asio::redirect_error(asio::use_awaitable, ec));
    }
}

asio::awaitable<void> HttpServer::Impl::session(std::shared_ptr<Connection> connection) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    std::string remote = connection->stream.socket().remote_endpoint(ec).address().to_string();
    for (;;) {
        std::optional<Exchange> exchange = co_await readRequest(*connection, buffer, remote);
        if (!exchange || !co_await answer(*connection, *exchange, buffer))
            break;
    }
    connection->stream.socket().shutdown(tcp::socket::shutdown_both, ec);
}

asio::awaitable<std::optional<Exchange>> HttpServer::Impl::readRequest(Connection& connection,
                                                                       beast::flat_buffer& buffer,
                                                                       const std::string& remote) {
    beast::tcp_stream& stream = connection.stream;
    beast::error_code ec;
    // Between requests the connection may wait idleTimeout; from the first
    // byte on, the whole request has readTimeout to arrive.
    if (buffer.size() == 0) {
        stream.expires_after(options.idleTimeout);
        std::size_t got = co_await stream.async_read_some(
            buffer.prepare(4096), asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return std::nullopt;
        buffer.commit(got);
    }
    setIdle(connection, false);
    stream.expires_after(options.readTimeout);

    Exchange exchange;
    exchange.started = std::chrono::steady_clock::now();
    exchange.remote = remote;
    http::request_parser<http::string_body> parser;
    parser.header_limit(std::uint32_t(options.maxHeaderBytes));
    // The route's limit applies once the head is known.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    co_await http::async_read_header(stream, buffer, parser,
                                     asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        if (!isMalformed(ec))
            co_return std::nullopt; // the client went away or was too slow: nobody to answer
        exchange.refuse(router.formatError(ErrorReply{ec == http::error::header_limit ? 431 : 400,
                                                      "bad-request", "malformed request"}));
        co_return exchange;
    }

    auto& head = parser.get();
    exchange.version = head.version();
    exchange.method = std::string(head.method_string());
    exchange.keepAlive = head.keep_alive();
    if (auto problem = framingProblem(head)) {
        exchange.refuse(router.formatError(*problem));
        co_return exchange;
    }
    std::string target(head.target());
    std::string path = target.substr(0, target.find('?'));
    const RouteOptions route = router.routeOptions(exchange.method, path);
    std::size_t limit = route.maxBodyBytes.value_or(options.maxBodyBytes);
    if (!parser.content_length() || *parser.content_length() <= limit) {
        auto expect = head[http::field::expect];
        if (equalsIgnoreCase({expect.data(), expect.size()}, "100-continue")) {
            http::response<http::empty_body> proceed{http::status::continue_, head.version()};
            co_await http::async_write(stream, proceed,
                                       asio::redirect_error(asio::use_awaitable, ec));
        }
        if (!ec && route.streamedBody) {
            exchange.bodyParser = std::make_unique<BodyParser>(std::move(parser));
            exchange.bodyParser->body_limit(limit);
            exchange.bodyLimit = limit;
            exchange.readLeft =
                options.readTimeout - (std::chrono::steady_clock::now() - exchange.started);
            fillRequest(exchange, exchange.bodyParser->get(), std::move(path), std::move(target),
                        remote);
            co_return exchange;
        }
        parser.body_limit(limit);
        if (!ec)
            co_await http::async_read(stream, buffer, parser,
                                      asio::redirect_error(asio::use_awaitable, ec));
        if (ec && ec != http::error::body_limit) {
            if (!isMalformed(ec))
                co_return std::nullopt;
            exchange.refuse(router.formatError(
                ErrorReply{400, "bad-request", "malformed request body: " + ec.message()}));
            co_return exchange;
        }
    }
    if (!parser.is_done()) {
        exchange.refuse(router.formatError(ErrorReply{
            413, "payload-too-large", "the body exceeds " + std::to_string(limit) + " bytes"}));
        co_return exchange;
    }

    fillRequest(exchange, head, std::move(path), std::move(target), remote);
    exchange.request.body = std::move(head.body());
    co_return exchange;
}

asio::awaitable<bool> HttpServer::Impl::readPiece(beast::tcp_stream& stream,
                                                  beast::flat_buffer& buffer, Exchange& exchange,
                                                  char* into, std::size_t& got) {
    BodyParser& parser = *exchange.bodyParser;
    parser.get().body().data = into;
    parser.get().body().size = SocketBodyReader::pieceBytes;
    parser.get().body().more = true;
    beast::error_code ec;
    const auto began = std::chrono::steady_clock::now();
    stream.expires_after(std::max(exchange.readLeft, std::chrono::steady_clock::duration(1)));
    co_await http::async_read(stream, buffer, parser,
                              asio::redirect_error(asio::use_awaitable, ec));
    exchange.readLeft -= std::chrono::steady_clock::now() - began;
    if (ec == http::error::need_buffer)
        ec = {};
    got = SocketBodyReader::pieceBytes - parser.get().body().size;
    if (!ec)
        co_return true;
    if (auto refusal = bodyFailure(ec, exchange.bodyLimit))
        exchange.refuse(router.formatError(*refusal));
    else
        exchange.gone = true;
    co_return false;
}

asio::awaitable<void> HttpServer::Impl::handleStreamed(Connection& connection, Exchange& exchange,
                                                       beast::flat_buffer& buffer,
                                                       std::optional<Response> refused) {
    auto wakeup = std::make_shared<asio::steady_timer>(connection.strand);
    auto wake = [wakeup, strand = connection.strand] {
        asio::post(strand, [wakeup] { wakeup->cancel(); });
    };
    auto announced = exchange.bodyParser->content_length();
    auto reader = std::make_shared<SocketBodyReader>(
        announced ? std::optional<std::uint64_t>(*announced) : std::nullopt,
        options.readTimeout + std::chrono::seconds(1), wake);
    BodyParser& parser = *exchange.bodyParser;
    bool failed = false;
    std::optional<Response> reply = std::move(refused);
    if (!reply) {
        exchange.request.bodyReader = reader;
        {
            std::lock_guard lock(mutex);
            streamedBodies.insert(reader);
        }
        exchange.route =
            router.dispatch(std::move(exchange.request),
                            Reply([reader](Response r) { reader->replied(std::move(r)); }));
    }
    // The handler's wants and its reply both come from its thread; each state
    // change is made before the wake-up is posted, so checking before every
    // wait misses none.
    while (!reply && !(reply = reader->takeReply())) {
        if (reader->wanted()) { // never once failed: the reader is cut then
            std::size_t got = 0;
            if (parser.is_done())
                reader->end();
            else if (!co_await readPiece(connection.stream, buffer, exchange, reader->buffer(),
                                         got)) {
                failed = true;
                reader->cut();
            } else if (got > 0)
                reader->deliver(got);
            continue;
        }
        beast::error_code ec;
        wakeup->expires_at(asio::steady_timer::time_point::max());
        co_await wakeup->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    // A handler that answered before the body's end (a refusal) is answered
    // once the rest has come, as when bodies were read whole first.
    reader->cut();
    std::size_t got = 0;
    while (!failed && !parser.is_done())
        failed = !co_await readPiece(connection.stream, buffer, exchange, reader->buffer(), got);
    if (!failed)
        exchange.response = std::move(*reply);
    std::lock_guard lock(mutex);
    streamedBodies.erase(reader);
}

asio::awaitable<bool> HttpServer::Impl::answer(Connection& connection, Exchange& exchange,
                                               beast::flat_buffer& buffer) {
    beast::tcp_stream& stream = connection.stream;
    if (!exchange.response) {
        std::optional<Response> refused;
        if (auto q = exchange.request.target.find('?'); q != std::string::npos) {
            auto query = parseQuery(std::string_view(exchange.request.target).substr(q + 1));
            if (query)
                exchange.request.query = std::move(*query);
            else
                refused = router.formatError(query.refusal());
        }
        if (exchange.bodyParser)
            co_await handleStreamed(connection, exchange, buffer, std::move(refused));
        else if (refused)
            exchange.response = std::move(refused);
        else
            exchange.response = co_await handle(std::move(exchange.request), exchange.route);
    }
    if (exchange.gone) {
        logWarning(options.logCategory, "request body cut short")
            .field("method", exchange.method)
            .field("route", exchange.route)
            .field("remote", exchange.remote);
        co_return false;
    }
    Response& response = *exchange.response;
    bool keepAlive = exchange.keepAlive;
    {
        std::lock_guard lock(mutex);
        keepAlive = keepAlive && !stopping;
    }
    // Counted before writing, so a client that has the reply also finds it counted.
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - exchange.started).count();
    if (metrics)
        metrics->observeRequest(exchange.method, exchange.route, response.status, seconds);
    logInfo(options.logCategory, "request")
        .field("method", exchange.method)
        .field("route", exchange.route)
        .field("status", response.status)
        .field("ms", seconds * 1000)
        .field("remote", exchange.remote);

    std::shared_ptr<BodySource> source = std::move(response.source);
    auto reply = toWire(std::move(response), exchange.version, keepAlive);
    beast::error_code ec;
    stream.expires_after(options.readTimeout);
    if (source) {
        reply.content_length(source->size());
        http::response_serializer<http::string_body> head(reply);
        co_await http::async_write_header(stream, head,
                                          asio::redirect_error(asio::use_awaitable, ec));
        if (ec || !co_await sendBody(stream, *source))
            co_return false;
    } else {
        co_await http::async_write(stream, reply, asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return false;
    }
    if (exchange.closing) {
        co_await lingeringClose(stream);
        co_return false;
    }
    co_return keepAlive&& setIdle(connection, true);
}

void HttpServer::Impl::stop() {
    std::unique_lock lock(mutex);
    if (stopped || threads.empty())
        return;
    stopping = true;
    asio::post(ioc, [this] {
        beast::error_code ec;
        acceptor.close(ec);
    });
    for (const auto& connection : connections)
        if (connection->idle)
            asio::post(connection->strand, [connection] { connection->stream.cancel(); });
    changed.wait_until(lock, std::chrono::steady_clock::now() + options.shutdownGrace,
                       [this] { return connections.empty(); });
    if (!connections.empty())
        logWarning(options.logCategory, "stopping with requests in progress")
            .field("connections", (long long)connections.size());
    stopped = true;
    changed.notify_all();
    lock.unlock();
    work.reset();
    ioc.stop();
    for (auto& thread : threads)
        thread.join();
    threads.clear();
    lock.lock();
    for (const auto& body : streamedBodies)
        body->cut();
    streamedBodies.clear();
}

void HttpServer::Impl::runUntilSignalled() {
    signals.emplace(ioc, SIGINT, SIGTERM);
    signals->async_wait([this](const beast::error_code& ec, int) {
        if (ec)
            return;
        std::lock_guard lock(mutex);
        signalled = true;
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return signalled || stopping || stopped; });
    }
    logInfo(options.logCategory, "stopping");
    stop();
}

HttpServer::HttpServer(ServerOptions options, const Router& router, Metrics* metrics)
    : impl_(std::make_unique<Impl>(std::move(options), router, metrics)) {}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::listen() {
    impl_->listen();
}
void HttpServer::start() {
    impl_->start();
}
unsigned short HttpServer::port() const {
    return impl_->boundPort;
}
void HttpServer::stop() {
    impl_->stop();
}
void HttpServer::runUntilSignalled() {
    impl_->runUntilSignalled();
}

} // namespace mureva::common
