/*
 * Runs one HTTP/1.1 request to completion on the calling thread, as a coroutine on an io_context
 * that lives only for the call. exchange() starts run(), which resolves, connects and, for a TLS
 * endpoint, does the handshake; converse() then writes the request and reads the reply over either
 * kind of stream. The result comes back through variables on exchange()'s stack. Boost's system
 * errors become Unreachable there, while other exceptions, such as one thrown by the sink, reach
 * the caller unchanged. Calls share only the TLS context.
 */
#include "s3/S3Http.h"

#include "mureva/common/HostPort.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <limits>
#include <vector>

namespace tavelo::s3 {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t maxKeptBody = 1u << 20;

// Built once, on first use, and shared by later TLS connections. verify_peer makes the handshake
// fail when the server's certificate chain leads to no authority the system knows; the host name
// is a separate check, added in run().
asio::ssl::context& tlsContext() {
    static asio::ssl::context context = [] {
        asio::ssl::context made(asio::ssl::context::tls_client);
        made.set_default_verify_paths();
        made.set_verify_mode(asio::ssl::verify_peer);
        return made;
    }();
    return context;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// `stream` is what HTTP is spoken over, plain or TLS; `lowest` is the TCP layer beneath it, which
// holds the timer. Over plain HTTP both are the same object.
template <typename Stream>
asio::awaitable<ExchangeReply> converse(Stream& stream, beast::tcp_stream& lowest,
                                        const Exchange& request, std::chrono::milliseconds timeout,
                                        const BodySink& sink) {
    http::request<http::span_body<const char>> message;
    message.method_string({request.method.data(), request.method.size()});
    message.target({request.target.data(), request.target.size()});
    message.version(11);
    for (const auto& [name, value] : request.headers)
        message.set(name, value);
    message.body() = {request.body.data(), request.body.size()};
    // Comes after the caller's headers, so the length sent is that of the body span whatever they
    // said.
    message.content_length(request.body.size());
    lowest.expires_after(timeout);
    co_await http::async_write(stream, message, asio::use_awaitable);

    // Beast reads as much as the buffer has room for: left at its first size,
    // a large body would come in pieces of 512 bytes.
    beast::flat_buffer buffer;
    buffer.reserve(1u << 20);
    http::response_parser<http::buffer_body> parser;
    // Not boost::none: Boost 1.74 compares a known length with it and refuses every body.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // A HEAD reply may announce a length yet carries no body; without the skip the parser would
    // wait for bytes that never come.
    if (request.method == "HEAD")
        parser.skip(true);
    lowest.expires_after(timeout);
    co_await http::async_read_header(stream, buffer, parser, asio::use_awaitable);

    ExchangeReply reply;
    reply.status = int(parser.get().result_int());
    for (const auto& field : parser.get())
        reply.headers.emplace_back(lower({field.name_string().data(), field.name_string().size()}),
                                   std::string(field.value().data(), field.value().size()));
    // An empty sink counts as false. A 404 keeps its body in the reply even with a sink, so error
    // text never mixes with object data.
    const bool toSink = sink && reply.status / 100 == 2;
    // Large pieces: fewer reads, and the sink appends fewer times.
    std::vector<char> chunk(1u << 20);
    while (!parser.is_done()) {
        parser.get().body().data = chunk.data();
        parser.get().body().size = chunk.size();
        // Renewed for each read: a download may last far longer than `timeout` as long as no
        // single read does.
        lowest.expires_after(timeout);
        beast::error_code error;
        // What has arrived goes on at once: a streamed download forwards each
        // piece while the store sends the next.
        co_await http::async_read_some(stream, buffer, parser,
                                       asio::redirect_error(asio::use_awaitable, error));
        // need_buffer only says that `chunk` is full; the next round offers it again from the
        // start.
        if (error && error != http::error::need_buffer)
            throw beast::system_error(error);
        // Beast leaves in `size` the room still unused: 1,048,576 offered and 1,000,000 left means
        // 48,576 bytes arrived.
        const std::size_t got = chunk.size() - parser.get().body().size;
        if (got == 0)
            continue; // only framing arrived
        if (toSink)
            sink({chunk.data(), got});
        else if (reply.body.size() < maxKeptBody)
            reply.body.append(chunk.data(), std::min(got, maxKeptBody - reply.body.size()));
    }
    co_return reply;
}

// The reference parameters are not copied into the coroutine; they stay valid because exchange()
// does not return before it has ended.
asio::awaitable<ExchangeReply> run(const Endpoint& endpoint, const Exchange& request,
                                   std::chrono::milliseconds timeout, const BodySink& sink) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    beast::tcp_stream stream(executor);
    stream.expires_after(timeout);
    auto addresses =
        co_await resolver.async_resolve(endpoint.host, endpoint.port, asio::use_awaitable);
    co_await stream.async_connect(addresses, asio::use_awaitable);
    if (!endpoint.tls)
        co_return co_await converse(stream, stream, request, timeout, sink);
    // Wraps the connected stream by reference, so timeouts set on `stream` also govern the reads
    // and writes made through TLS.
    beast::ssl_stream<beast::tcp_stream&> secure(stream, tlsContext());
    // Names the host in the handshake, so a server with several certificates can choose the right
    // one. It has to be set before the handshake starts.
    if (!SSL_set_tlsext_host_name(secure.native_handle(), endpoint.host.c_str()))
        throw beast::system_error(
            beast::error_code(int(::ERR_get_error()), asio::error::get_ssl_category()));
    secure.set_verify_callback(asio::ssl::host_name_verification(endpoint.host));
    co_await secure.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    co_return co_await converse(secure, stream, request, timeout, sink);
}

} // namespace

// Compares exactly, so `name` must be given in lower case. The first match wins, and an absent
// header looks the same as an empty one.
std::string ExchangeReply::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

ExchangeReply exchange(const Endpoint& endpoint, const Exchange& request,
                       std::chrono::milliseconds timeout, const BodySink& sink) {
    asio::io_context io;
    std::exception_ptr failure;
    ExchangeReply reply;
    // The handler writes to locals by reference, which holds because io.run() below returns only
    // after the coroutine has finished and the handler has run.
    asio::co_spawn(io, run(endpoint, request, timeout, sink),
                   [&](std::exception_ptr error, ExchangeReply result) {
                       failure = error;
                       reply = std::move(result);
                   });
    io.run();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const beast::system_error& error) {
            const bool timedOut = error.code() == beast::error::timeout;
            throw Unreachable("cannot reach " + mureva::common::bracketedHost(endpoint.host) + ":" +
                              endpoint.port + " (" +
                              (timedOut ? std::string("timed out") : error.code().message()) + ")");
        }
    }
    return reply;
}

} // namespace tavelo::s3
