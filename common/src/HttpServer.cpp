// The only translation unit that includes Boost.Asio and Boost.Beast.
#include "mureva/common/HttpServer.h"

#include "mureva/common/Log.h"
#include "mureva/common/PercentEncoding.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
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

namespace {

struct Connection {
    Connection(tcp::socket socket, Strand connectionStrand)
        : strand(std::move(connectionStrand))
        , stream(std::move(socket)) {}

    Strand strand;
    beast::tcp_stream stream;
    bool idle = true; // waiting for the next request; guarded by the server's mutex
};

std::map<std::string, std::string> parseQuery(std::string_view query) {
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
            throw HttpError(400, "invalid-argument", "malformed percent-encoding in the query");
        out.emplace(std::move(*key), std::move(*value));
    }
    return out;
}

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
    bool stopping = false;
    bool stopped = false;
    bool signalled = false;

private:
    asio::awaitable<void> acceptLoop();
    asio::awaitable<void> session(std::shared_ptr<Connection> connection);
    asio::awaitable<Response> handle(Request request, std::string& route);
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
    work.emplace(ioc.get_executor());
    asio::co_spawn(ioc, acceptLoop(), [](std::exception_ptr error) {
        if (error)
            logError("http", "accept loop ended by an exception");
    });
    for (std::size_t i = 0; i < std::max<std::size_t>(1, options.threads); ++i)
        threads.emplace_back([this] { ioc.run(); });
}

asio::awaitable<void> HttpServer::Impl::acceptLoop() {
    for (;;) {
        beast::error_code ec;
        tcp::socket socket =
            co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open())
                co_return;
            logWarning(options.logCategory, "accept failed").field("error", ec.message());
            continue;
        }
        socket.set_option(tcp::no_delay(true), ec);
        auto connection = std::make_shared<Connection>(std::move(socket), asio::make_strand(ioc));
        {
            std::lock_guard lock(mutex);
            if (stopping)
                continue;
            connections.insert(connection);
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
    beast::tcp_stream& stream = connection->stream;
    beast::flat_buffer buffer;
    beast::error_code ec;
    std::string remote = stream.socket().remote_endpoint(ec).address().to_string();

    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(std::uint32_t(options.maxHeaderBytes));
        // The route's limit applies once the head is known.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        stream.expires_after(options.idleTimeout);
        co_await http::async_read_header(stream, buffer, parser,
                                         asio::redirect_error(asio::use_awaitable, ec));
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
            ec == asio::error::eof || ec == asio::error::bad_descriptor)
            break;
        setIdle(*connection, false);

        auto started = std::chrono::steady_clock::now();
        Response response;
        std::string route = "-";
        std::string method = "-";
        bool keepAlive = false;
        bool refusedBody = false;
        if (ec) {
            int status = ec == http::error::header_limit ? 431 : 400;
            response = router.formatError(HttpError(status, "bad-request", "malformed request"));
        } else {
            auto& head = parser.get();
            method = std::string(head.method_string());
            keepAlive = head.keep_alive();
            std::string target(head.target());
            std::string path = target.substr(0, target.find('?'));
            std::size_t limit = router.bodyLimit(method, path).value_or(options.maxBodyBytes);
            if (parser.content_length() && *parser.content_length() > limit) {
                refusedBody = true;
            } else {
                auto expect = head[http::field::expect];
                if (equalsIgnoreCase({expect.data(), expect.size()}, "100-continue")) {
                    http::response<http::empty_body> proceed{http::status::continue_,
                                                             head.version()};
                    co_await http::async_write(stream, proceed,
                                               asio::redirect_error(asio::use_awaitable, ec));
                }
                parser.body_limit(limit);
                stream.expires_after(options.readTimeout);
                if (!ec)
                    co_await http::async_read(stream, buffer, parser,
                                              asio::redirect_error(asio::use_awaitable, ec));
                if (ec == http::error::body_limit)
                    refusedBody = true;
                else if (ec)
                    break; // the client went away or was too slow: nobody to answer
            }
            if (refusedBody) {
                response = router.formatError(
                    HttpError(413, "payload-too-large",
                              "the body exceeds " + std::to_string(limit) + " bytes"));
                keepAlive = false;
            } else {
                Request request;
                request.method = method;
                request.path = path;
                request.remoteAddress = remote;
                for (const auto& field : head)
                    request.headers.emplace_back(std::string(field.name_string()),
                                                 std::string(field.value()));
                request.body = std::move(head.body());
                try {
                    if (auto q = target.find('?'); q != std::string::npos)
                        request.query = parseQuery(std::string_view(target).substr(q + 1));
                    request.target = std::move(target);
                    response = co_await handle(std::move(request), route);
                } catch (const HttpError& error) {
                    response = router.formatError(error);
                }
            }
        }

        {
            std::lock_guard lock(mutex);
            keepAlive = keepAlive && !stopping;
        }
        // Counted before writing, so a client that has the reply also finds it counted.
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (metrics)
            metrics->observeRequest(method, route, response.status, seconds);
        logInfo(options.logCategory, "request")
            .field("method", method)
            .field("route", route)
            .field("status", response.status)
            .field("ms", seconds * 1000)
            .field("remote", remote);

        http::response<http::string_body> reply;
        reply.version(parser.get().version() ? parser.get().version() : 11);
        reply.result(unsigned(response.status));
        for (auto& [name, value] : response.headers)
            reply.insert(name, value);
        reply.body() = std::move(response.body);
        reply.keep_alive(keepAlive);
        reply.prepare_payload();
        stream.expires_after(options.readTimeout);
        co_await http::async_write(stream, reply, asio::redirect_error(asio::use_awaitable, ec));

        if (ec)
            break;
        if (refusedBody) {
            co_await lingeringClose(stream);
            co_return;
        }
        if (!keepAlive || !setIdle(*connection, true))
            break;
    }
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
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
