// How the server frames request bodies and when it gives up on a request,
// over real loopback connections with the exact bytes a client sent.
#include "mureva/common/HttpServer.h"
#include "mureva/testing/HttpTestClient.h"

#include <gtest/gtest.h>
#include <thread>

using namespace mureva::common;
using mureva::testing::HttpTestClient;

namespace {

// Holds a server with one plain route and one that echoes its body, so a test can see exactly
// which bytes were taken as the body.
class HttpFramingTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp(), because options must be changed before the
    // server is built from them.
    void start() {
        router.get("/hello", [](const Request&) { return Response::text(200, "hello"); });
        router.add("POST", "/echo", [](const Request& r) { return Response::text(200, r.body); });
        server = std::make_unique<HttpServer>(options, router, &metrics);
        server->start();
    }

    Router router;
    Metrics metrics{"test_"};
    ServerOptions options;
    // Declared last and so destroyed first, while the router and metrics it was given still exist.
    std::unique_ptr<HttpServer> server;
};

// Answered only if the server took the first request's body for a request.
const std::string smuggled = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";

// framing is one or more header lines without the final line end; the body is appended as it
// stands, so it may contradict them.
std::string post(const std::string& framing, const std::string& body) {
    return "POST /echo HTTP/1.1\r\nHost: x\r\n" + framing + "\r\n\r\n" + body;
}

} // namespace

TEST_F(HttpFramingTest, FramesBodiesAsTheStandardSays) {
    start();
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        std::string body; // the echo, for the accepted cases
        bool finishSending = false;
    };
    // Where smuggled follows a refused head, a server that merely ignored the bad framing would go
    // on to answer it. The 19-digit size is 2^72 in hex: in a 64-bit integer it would wrap to zero
    // and pass for the last chunk. In "abcX" the size covers three bytes, and X stands where the
    // line end belongs.
    const Case cases[] = {
        {"chunked", post("Transfer-Encoding: chunked", "3\r\nabc\r\n0\r\n\r\n"), 200, "abc"},
        {"coding names ignore case, chunk extensions are skipped",
         post("Transfer-Encoding: Chunked", "3;name=value\r\nabc\r\n0\r\n\r\n"), 200, "abc"},
        {"an unknown coding hides no request",
         post("Transfer-Encoding: xchunked", "0\r\n\r\n" + smuggled), 400, ""},
        {"chunked must be the last coding",
         post("Transfer-Encoding: chunked, identity", "0\r\n\r\n" + smuggled), 400, ""},
        {"chunked in a second field still counts",
         post("Transfer-Encoding: chunked\r\nTransfer-Encoding: identity", smuggled), 400, ""},
        {"chunked applied twice", post("Transfer-Encoding: chunked, chunked", "0\r\n\r\n"), 400,
         ""},
        {"other codings are not supported", post("Transfer-Encoding: gzip, chunked", "0\r\n\r\n"),
         501, ""},
        {"Transfer-Encoding with Content-Length",
         post("Transfer-Encoding: chunked\r\nContent-Length: 5", "0\r\n\r\n" + smuggled), 400, ""},
        {"Transfer-Encoding in HTTP/1.0",
         "POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, ""},
        {"a chunk size that is not hex", post("Transfer-Encoding: chunked", "zz\r\nab\r\n"), 400,
         ""},
        {"a chunk size of 19 hex digits",
         post("Transfer-Encoding: chunked", "1000000000000000000\r\nab\r\n"), 400, ""},
        {"chunk data without its line end",
         post("Transfer-Encoding: chunked", "3\r\nabcX\r\n0\r\n\r\n"), 400, ""},
        {"two Content-Length values", post("Content-Length: 3\r\nContent-Length: 4", "abcd"), 400,
         ""},
        {"a body cut short", post("Content-Length: 10", "abc"), 400, "", true},
        {"a head cut short", "POST /echo HTTP/1.1\r\nHost:", 400, "", true},
    };
    for (const auto& c : cases) {
        // Each case gets its own connection, since a refusal ends the one it came on.
        HttpTestClient client(server->port());
        client.sendRaw(c.bytes);
        // The half-close tells the server that the missing bytes will not come; otherwise it could
        // only wait for them until a timeout.
        if (c.finishSending)
            client.finishSending();
        auto reply = client.readReply();
        ASSERT_TRUE(reply) << c.name << ": no reply";
        EXPECT_EQ(reply->status, c.status) << c.name << ": " << reply->body;
        if (c.status == 200) {
            EXPECT_EQ(reply->body, c.body) << c.name;
            continue;
        }
        EXPECT_EQ(reply->header("content-type"), "application/json") << c.name;
        EXPECT_NE(reply->body.find("\"code\""), std::string::npos) << c.name;
        // Nothing may follow the refusal: a second reply would mean that leftover bytes were read
        // as a new request.
        EXPECT_FALSE(client.readReply()) << c.name << ": answered what followed";
    }
    // Two whole requests in one write are both answered.
    HttpTestClient client(server->port());
    // The second request starts right after the two body bytes, so a body read one byte too long
    // or too short would spoil it.
    client.sendRaw(post("Content-Length: 2", "ab") + smuggled);
    EXPECT_EQ(client.readReply()->body, "ab");
    EXPECT_EQ(client.readReply()->body, "hello");
}

// The two timeouts are set far apart so that each half of the test can tell which one the server
// applied.
TEST_F(HttpFramingTest, GivesOneWholeRequestTheReadTimeoutButIdleConnectionsTheIdleTimeout) {
    options.readTimeout = std::chrono::milliseconds(300);
    options.idleTimeout = std::chrono::minutes(5);
    start();

    HttpTestClient slow(server->port());
    slow.sendRaw("GET /hello HTTP/1.1\r\nHost: x\r\n"); // the head never ends
    // True only if the server closes without sending a reply, and within the client's own 10 s
    // timeout, which would throw.
    EXPECT_TRUE(slow.closedByServer());

    HttpTestClient idle(server->port());
    EXPECT_EQ(idle.request("GET", "/hello").status, 200);
    // 600 ms is twice the read timeout, so a connection wrongly held to that limit between
    // requests would be gone by the second one.
    std::this_thread::sleep_for(options.readTimeout * 2);
    EXPECT_EQ(idle.request("GET", "/hello").status, 200);
}

TEST_F(HttpFramingTest, RefusesConnectionsBeyondTheCap) {
    options.maxConnections = 2;
    start();
    HttpTestClient first(server->port());
    auto second = std::make_unique<HttpTestClient>(server->port());
    // A finished connect() does not prove that the server has accepted the connection. A full
    // exchange on both does, so the cap is surely reached before the third arrives.
    ASSERT_EQ(first.request("GET", "/hello").status, 200);
    ASSERT_EQ(second->request("GET", "/hello").status, 200);

    HttpTestClient third(server->port());
    // The client has sent nothing yet: the refusal answers the connection itself, not a request.
    auto refused = third.readReply();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_NE(refused->body.find("unavailable"), std::string::npos);
    EXPECT_TRUE(third.closedByServer());
    EXPECT_NE(metrics.render().find("test_http_connections_refused_total 1"), std::string::npos)
        << metrics.render();

    // Once a connection closes, its place is free again (the server notices
    // the close on its own time, so ask until it has).
    second.reset();
    int status = 0;
    // At most 500 tries with 10 ms pauses, about 5 s of waiting. sendRaw() and readReply() are
    // used because request() would throw on a connection closed without a reply, which here just
    // counts as status 0 and another try.
    for (int attempt = 0; attempt < 500 && status != 200; ++attempt) {
        HttpTestClient next(server->port());
        next.sendRaw("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
        auto reply = next.readReply();
        status = reply ? reply->status : 0;
        if (status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status, 200);
    // The first connection was open throughout, so refusing others must not have disturbed it.
    EXPECT_EQ(first.request("GET", "/hello").status, 200);
}
