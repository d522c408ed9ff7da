// The generation module's only translation unit with Boost.Asio and Beast.
#include "HttpClient.h"

#include "Url.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <thread>
#include <utility> // before asio/awaitable.hpp: Boost 1.74 misses it with GCC 12
#include <vector>

namespace tavelo::generation {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Makes an awaited step put its error in ec instead of throwing, so the caller can say which step
// failed. ec is held by reference and must outlive the wait.
inline auto checked(beast::error_code& ec) {
    return asio::redirect_error(asio::use_awaitable, ec);
}

ClientReply failure(const beast::error_code& ec, std::string_view step) {
    ClientReply reply;
    reply.timedOut = ec == beast::error::timeout;
    reply.error = reply.timedOut ? "no reply within the time limit"
                                 : std::string(step) + " failed: " + ec.message();
    return reply;
}

// Serves plain and TLS streams alike. It sets no time limit itself but relies on the deadline that
// run() put on the stream, and its references stay valid because run() waits for it to finish.
template <class Stream>
asio::awaitable<ClientReply> exchange(Stream& stream, const ClientRequest& request,
                                      const Url& url) {
    http::request<http::string_body> message{http::string_to_verb(request.method), url.target, 11};
    message.set(http::field::host, url.hostHeader());
    message.set(http::field::user_agent, "tavelo-cloud");
    // set() replaces, so a caller's header overrides the host or user agent above, and of a
    // repeated name the last value stays.
    for (const auto& [name, value] : request.headers)
        message.set(name, value);
    message.body() = request.body;
    // Derives the content length from the body, so it must come after the body is in place.
    message.prepare_payload();

    beast::error_code ec;
    co_await http::async_write(stream, message, checked(ec));
    if (ec)
        co_return failure(ec, "sending the request");

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(request.maxReplyBytes);
    parser.header_limit(64 << 10);
    co_await http::async_read(stream, buffer, parser, checked(ec));
    // Kept apart from other read errors so that the message can name the limit.
    if (ec == http::error::body_limit) {
        ClientReply reply;
        reply.error =
            "the reply is larger than " + std::to_string(request.maxReplyBytes) + " bytes";
        co_return reply;
    }
    if (ec)
        co_return failure(ec, "reading the reply");
    auto response = parser.release();
    ClientReply reply;
    // Delivered means that a whole HTTP reply arrived, whatever its status: a 500 sets it too, so
    // callers must also look at the status.
    reply.delivered = true;
    reply.status = static_cast<int>(response.result_int());
    reply.contentType = std::string(response[http::field::content_type]);
    reply.body = std::move(response.body());
    co_return reply;
}

} // namespace

// Holds the I/O context, the threads that run it and the TLS settings. The work guard keeps
// io.run() from returning while no request is pending. The threads start last, in the
// constructor's body, when the members they use are ready.
class HttpClient::Impl {
public:
    explicit Impl(std::size_t threadCount)
        : work(asio::make_work_guard(io))
        , tls(asio::ssl::context::tls_client) {
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
        // At least one thread is started even when 0 is asked for, as otherwise no request would
        // ever run.
        for (std::size_t i = 0; i < std::max<std::size_t>(threadCount, 1); ++i)
            threads.emplace_back([this] { io.run(); });
    }

    // Takes the request by value because the coroutine goes on after send() has returned. Each
    // call opens a connection of its own, and a failed step ends it with a reply that names the
    // step.
    asio::awaitable<ClientReply> run(ClientRequest request) {
        auto url = Url::parse(request.url);
        if (!url) {
            ClientReply reply;
            reply.error = "the server address is not a valid http or https URL";
            co_return reply;
        }
        auto executor = co_await asio::this_coro::executor;
        beast::error_code ec;
        tcp::resolver resolver(executor);
        auto endpoints =
            co_await resolver.async_resolve(url->host, std::to_string(url->port), checked(ec));
        if (ec)
            co_return failure(ec, "resolving the server's name");

        beast::tcp_stream stream(executor);
        // The clock starts after the name lookup and is not reset between steps: with a timeout of
        // 10 s, a connect that takes 4 s leaves 6 s for the handshake, the request and the reply.
        stream.expires_after(request.timeout); // one deadline for the whole exchange
        co_await stream.async_connect(endpoints, checked(ec));
        if (ec)
            co_return failure(ec, "connecting to the server");
        if (!url->tls)
            co_return co_await exchange(stream, request, *url);

        beast::ssl_stream<beast::tcp_stream> secure(std::move(stream), tls);
        // The name goes out in the first handshake message, so it must be set before the
        // handshake; a server with several hosts picks its certificate by it.
        if (!SSL_set_tlsext_host_name(secure.native_handle(), url->host.c_str()))
            co_return failure(beast::error_code(static_cast<int>(::ERR_get_error()),
                                                asio::error::get_ssl_category()),
                              "naming the TLS host");
        // Peer verification alone accepts a valid certificate issued for another host; this check
        // ties it to the host in the URL.
        secure.set_verify_callback(asio::ssl::host_name_verification(url->host));
        co_await secure.async_handshake(asio::ssl::stream_base::client, checked(ec));
        if (ec)
            co_return failure(ec, "the TLS handshake");
        co_return co_await exchange(secure, request, *url);
    }

    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    asio::ssl::context tls;
    std::vector<std::thread> threads;
};

HttpClient::HttpClient(std::size_t threads)
    : impl_(std::make_unique<Impl>(threads)) {}

HttpClient::~HttpClient() {
    stop();
}

// The callback runs on one of the client's threads, not the caller's. An exception from the
// coroutine is turned into an error reply, so the callback sees failures in one form.
void HttpClient::send(ClientRequest request, Callback done) {
    asio::co_spawn(impl_->io, impl_->run(std::move(request)),
                   [done = std::move(done)](std::exception_ptr error, ClientReply reply) {
                       if (error) {
                           reply = ClientReply{};
                           reply.error = "the request could not be made";
                       }
                       done(std::move(reply));
                   });
}

// Requests still in flight are dropped and their callbacks do not run. Once it returns, no
// callback is running either. It must not be called from a callback, since a thread cannot join
// itself. A second call finds no threads and returns, which lets the destructor call it again.
void HttpClient::stop() {
    if (impl_->threads.empty())
        return;
    impl_->work.reset();
    impl_->io.stop();
    for (auto& thread : impl_->threads)
        thread.join();
    impl_->threads.clear();
}

} // namespace tavelo::generation
