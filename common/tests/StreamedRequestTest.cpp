/*
 * Sends request bodies to a route that reads them in pieces on a worker thread while they are
 * still arriving. The handler counts its calls and the bodies cut short, and leaves the bytes it
 * received in the fixture under a mutex, where the tests compare them with what was sent. Between
 * them the tests cover both framings, early refusals, the size limit, clients that leave or stall,
 * and whether the connection can be used again afterwards.
 */
#include "Eventually.h"
#include "mureva/common/HttpServer.h"
#include "mureva/common/WorkerPool.h"
#include "mureva/testing/HttpTestClient.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace mureva::common;
using mureva::testing::chunkedBody;
using mureva::testing::eventually;
using mureva::testing::HttpTestClient;

namespace {

constexpr std::size_t limit = 8u << 20;

std::string patternOf(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + (i >> 16)) & 0xff);
    return bytes;
}

// A route that reads its body piece by piece on a worker, as the storage's
// upload does, and one that refuses without reading.
class StreamedRequestTest : public ::testing::Test {
protected:
    // The /sink handler moves the request into a pool job, so the thread that dispatched it is not
    // held up by the reading. Its query flags choose the behaviour: refuse answers without
    // touching the body, slow sleeps after each piece. A successful reply carries the number of
    // pieces as its text.
    void SetUp() override {
        RouteOptions streamed{limit, true};
        router.addAsync(
            "PUT", "/sink",
            [this](Request request, Reply reply) {
                pool.submit([this, request = std::move(request), reply] {
                    ++calls;
                    if (request.query.count("refuse"))
                        return reply(Response::text(403, "refused\n"));
                    std::string got;
                    std::size_t pieces = 0;
                    std::size_t largest = 0;
                    try {
                        // An empty piece marks the regular end of the body, while a body that
                        // breaks off is reported by a BodyCut exception. A truncated upload can
                        // therefore not pass for a complete one.
                        for (std::string_view piece;
                             !(piece = request.bodyReader->next()).empty();) {
                            got += piece;
                            if (request.query.count("slow"))
                                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                            ++pieces;
                            largest = std::max(largest, piece.size());
                        }
                    } catch (const BodyCut&) {
                        ++cuts;
                        return reply(Response::text(500, "cut\n"));
                    }
                    // The worker writes these fields and the test thread reads them. They are set
                    // before the reply goes out, so a test that has its reply finds the matching
                    // body once it holds the lock.
                    std::lock_guard lock(mutex);
                    received = got;
                    largestPiece = largest;
                    reply(Response::text(200, std::to_string(pieces) + "\n"));
                });
            },
            streamed);
        router.get("/echo", [](const Request& r) { return Response::text(200, r.target); });
        // Has to stay below the time the slow handler needs: 3 MiB in pieces of at most 256 KiB
        // makes 12 pieces or more, and at 250 ms each that is at least 3 s.
        options.readTimeout = std::chrono::seconds(2);
        server = std::make_unique<HttpServer>(options, router, &metrics);
        server->start();
    }
    // The counters, the mutex and the received bytes are declared after the pool and so destroyed
    // before it, yet its jobs write to them. The pool is therefore stopped here, while they all
    // still exist, and after the server that feeds it.
    void TearDown() override {
        server->stop();
        pool.stop();
    }

    double openConnections() { return mureva::testing::openConnections(metrics); }

    Router router;
    Metrics metrics{"test_"};
    ServerOptions options;
    WorkerPool pool{4, 16};
    std::unique_ptr<HttpServer> server;
    std::atomic<int> calls{0};
    std::atomic<int> cuts{0};
    std::mutex mutex;
    std::string received;
    std::size_t largestPiece = 0;
};

} // namespace

TEST_F(StreamedRequestTest, TheHandlerReadsEitherFramingInPiecesAndTheConnectionStays) {
    // The odd 17 bytes keep the body from ending on a chunk or piece boundary: in chunks of 100000
    // bytes it is 31 full ones and a last one of 45745.
    const std::string body = patternOf((3u << 20) + 17);
    for (bool isChunked : {false, true}) {
        SCOPED_TRACE(isChunked ? "chunked" : "Content-Length");
        HttpTestClient client(server->port());
        if (isChunked)
            client.sendRaw("PUT /sink HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                           chunkedBody(body, 100'000));
        else
            client.sendRaw("PUT /sink HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
        auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_GT(std::stoul(reply->body), 1u);
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(received == body) << "the body differs";
            EXPECT_LE(largestPiece, 256u << 10);
        }
        EXPECT_EQ(client.request("GET", "/echo?next").body, "/echo?next");
    }
    HttpTestClient client(server->port());
    // With an empty body the first call to next already returns an empty piece, so the loop counts
    // none.
    EXPECT_EQ(client.request("PUT", "/sink", "").body, "0\n");
}

// A reply given before the body was read goes out once the rest has come,
// as it would have had the body been read whole first.
TEST_F(StreamedRequestTest, ARefusalBeforeTheBodyIsReadKeepsTheConnection) {
    HttpTestClient client(server->port());
    auto reply = client.request("PUT", "/sink?refuse", patternOf(1u << 20));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(client.request("GET", "/echo?after").body, "/echo?after");
}

TEST_F(StreamedRequestTest, BodiesOverTheLimitAreRefusedWhicheverTheFraming) {
    const std::string message = "the body exceeds " + std::to_string(limit) + " bytes";
    {
        HttpTestClient client(server->port());
        // Sends the head alone. A server that waited for the body before judging its length would
        // not answer here.
        client.sendRaw("PUT /sink HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       std::to_string(limit + 1) + "\r\n\r\n");
        auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 413);
        EXPECT_NE(reply->body.find(message), std::string::npos) << reply->body;
        EXPECT_EQ(calls, 0); // refused on its announced length alone
    }
    {
        HttpTestClient client(server->port());
        // Chunked framing announces no total, so the handler is already reading when the limit is
        // passed: eight chunks of 1 MiB fill it exactly and the ninth brings one byte more. The
        // client gets the 413, not the handler's own 500.
        client.sendRaw("PUT /sink HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                       chunkedBody(patternOf(limit + 1), 1u << 20));
        auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 413);
        EXPECT_NE(reply->body.find(message), std::string::npos) << reply->body;
        EXPECT_EQ(reply->header("connection"), "close");
        EXPECT_TRUE(eventually([&] { return cuts == 1; }));
    }
    {
        HttpTestClient client(server->port());
        // The chunk size is hexadecimal, so 10 promises 16 bytes, but just 12 follow, counting the
        // line ends and the 0. When sending finishes there, the chunk is four bytes short.
        client.sendRaw("PUT /sink HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "10\r\nshort\r\n0\r\n\r\n");
        client.finishSending();
        auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        // The counter runs on through the test, so this is the second cut after the one in the
        // block above.
        EXPECT_TRUE(eventually([&] { return cuts == 2; }));
    }
}

TEST_F(StreamedRequestTest, AClientThatLeavesMidwayCutsTheBodyAndFreesTheConnection) {
    {
        HttpTestClient client(server->port());
        client.sendRaw("PUT /sink HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       std::to_string(4u << 20) + "\r\n\r\n" + patternOf(1u << 20));
        // Waits until the handler runs, so that the client leaves during the reading and not
        // before it. It also shows that the handler starts with 3 MiB still to come.
        ASSERT_TRUE(eventually([&] { return calls == 1; }));
    }
    EXPECT_TRUE(eventually([&] { return cuts == 1 && openConnections() == 0; }));
    HttpTestClient after(server->port());
    EXPECT_EQ(after.request("GET", "/echo?still").body, "/echo?still");
}

// A handler that stores slowly does not use up the client's time; a client
// that stops sending still runs out of it.
TEST_F(StreamedRequestTest, TheReadTimeoutCountsOnlyTheClientsTime) {
    const std::string body = patternOf(3u << 20); // a dozen pieces, 3 s of the handler's time
    {
        HttpTestClient client(server->port());
        auto reply = client.request("PUT", "/sink?slow", body);
        EXPECT_EQ(reply.status, 200);
        std::lock_guard lock(mutex);
        EXPECT_TRUE(received == body) << "the body differs";
    }
    HttpTestClient stalled(server->port());
    // Four of the 1000 announced bytes arrive and then nothing, so the 2 s read timeout has to end
    // the wait.
    stalled.sendRaw("PUT /sink HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nhalf");
    EXPECT_TRUE(eventually([&] { return cuts == 1; }));
    EXPECT_FALSE(stalled.readReply());
}
