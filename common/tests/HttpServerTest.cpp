/*
 * Runs a real server on loopback and checks routing, metrics, body limits, broken input and
 * shutdown through the test client. The fixture starts a fresh server for each test. Its
 * asynchronous route is steered by two promises: entered tells the test that the handler has
 * begun, and release lets it answer.
 */
#include "mureva/common/HttpServer.h"

#include "mureva/testing/HttpTestClient.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace mureva::common;
using mureva::testing::HttpTestClient;

namespace {

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        router.get("/echo", [](const Request& r) {
            auto found = r.query.find("q");
            return Response::text(200, found == r.query.end() ? "" : found->second);
        });
        // This route accepts at most 64 body bytes, below the server-wide 1024 set further down.
        router.add(
            "POST", "/small", [](const Request& r) { return Response::text(200, r.body); },
            RouteOptions{64});
        // The handler returns at once and the reply comes later from another thread, which takes
        // the body along. A promise can be set only once, so a test may reach this handler a
        // single time.
        router.postAsync("/later", [this](Request r, Reply reply) {
            entered.set_value();
            std::thread([this, body = std::move(r.body), reply] {
                release.get_future().wait();
                reply(Response::text(200, "done " + body));
            }).detach();
        });
        options.maxBodyBytes = 1024;
        options.shutdownGrace = std::chrono::minutes(10); // only a stuck stop() may use it
        server = std::make_unique<HttpServer>(options, router, &metrics);
        server->start();
    }

    Router router;
    Metrics metrics{"test_"};
    ServerOptions options;
    std::promise<void> entered;
    std::promise<void> release;
    std::unique_ptr<HttpServer> server;
};

} // namespace

TEST_F(HttpServerTest, ServesSeveralRequestsOnOneConnection) {
    HttpTestClient client(server->port());
    // In a query both "%20" and "+" decode to a space.
    EXPECT_EQ(client.request("GET", "/echo?q=a%20b+c").body, "a b c");
    auto second = client.request("POST", "/small", "hello");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "hello");
    EXPECT_EQ(client.request("GET", "/nowhere").status, 404);
    EXPECT_EQ(client.request("GET", "/echo?q=x").body, "x");

    std::string text = metrics.render();
    // Only the two successful GETs on /echo count here; the 404 between them must not appear under
    // this route.
    EXPECT_NE(text.find(R"(test_http_requests_total{method="GET",route="/echo",status="200"} 2)"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(R"(test_http_request_duration_seconds_count{method="POST",route="/small"} 1)"),
        std::string::npos)
        << text;
}

TEST_F(HttpServerTest, RefusesOversizeBodiesBeforeReadingThem) {
    struct Case {
        const char* name;
        std::string request;
    };
    // 65 is one byte above the route's limit. /later sets no limit of its own, so the server's
    // applies. The chunked body declares no total: its first chunk, hex 40 or 64 bytes, just fits,
    // and the next single byte goes over.
    const Case cases[] = {
        // Only the head is sent: a reply proves the server did not wait for the body.
        {"declared length above the route's limit",
         "POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: 65\r\n\r\n"},
        {"declared length above the server's limit",
         "POST /later HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n"},
        {"chunked body growing past the limit",
         "POST /small HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
         "40\r\n" +
             std::string(64, 'a') + "\r\n1\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        HttpTestClient client(server->port());
        client.sendRaw(c.request);
        auto reply = client.readReply();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, 413) << c.name;
        EXPECT_NE(reply->body.find("payload-too-large"), std::string::npos) << c.name;
    }
    // Exactly 64 bytes must still pass, which fixes the limit as inclusive.
    HttpTestClient after(server->port());
    EXPECT_EQ(after.request("POST", "/small", std::string(64, 'x')).status, 200);
}

TEST_F(HttpServerTest, AnswersBrokenRequestsAndKeepsServing) {
    const std::string broken[] = {
        "GARBAGE\r\n\r\n",
        "GET /echo HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n",
        "GET /echo HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n",
    };
    for (const auto& bytes : broken) {
        HttpTestClient client(server->port());
        client.sendRaw(bytes);
        auto reply = client.readReply();
        ASSERT_TRUE(reply);
        // Malformed requests give 400 and oversize headers 431; the test accepts either for each
        // input.
        EXPECT_TRUE(reply->status == 400 || reply->status == 431) << reply->status;
        EXPECT_TRUE(client.closedByServer());
    }
    // A new connection, since the broken ones were closed; it shows that the server itself
    // survived.
    HttpTestClient client(server->port());
    EXPECT_EQ(client.request("GET", "/echo?q=ok").body, "ok");
}

TEST_F(HttpServerTest, StopClosesIdleConnectionsAndFinishesRequestsInProgress) {
    HttpTestClient idle(server->port());
    EXPECT_EQ(idle.request("GET", "/echo?q=1").status, 200);

    HttpTestClient busy(server->port());
    busy.sendRaw("POST /later HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi");
    // Waits until the handler is running, so that stop() surely meets a request in progress and
    // not one still being read.
    entered.get_future().wait();
    // stop() gets its own thread because this one must still release the handler that stop() may
    // be waiting for.
    auto stopped = std::async(std::launch::async, [this] { server->stop(); });
    // Checked before the release: the idle connection has to close without waiting for the busy
    // one.
    EXPECT_TRUE(idle.closedByServer());
    release.set_value();
    auto reply = busy.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "done hi");
    // The reply in progress is delivered whole, and it tells the client not to reuse the
    // connection.
    EXPECT_EQ(reply->header("connection"), "close");
    stopped.get();
}
