/*
 * Runs an HTTP server on a loopback address and has it send bodies that are generated piece by
 * piece as they go out. The /pattern route turns query parameters into a PatternBody, from which
 * the server pulls until the announced size is reached or a chosen fault strikes. Two counters
 * shared with the fixture, one of live bodies and one of pulls, show the tests from outside that a
 * body was released and that pulling stopped.
 */
#include "Eventually.h"
#include "mureva/common/HttpServer.h"
#include "mureva/testing/HttpTestClient.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace mureva::common;
using mureva::testing::eventually;
using mureva::testing::HttpTestClient;

namespace {

// The first term alone repeats every 256 bytes; the shifted offset changes the sequence every 64
// KiB, so a block sent twice or out of place shows. Offset 1 gives 131, offset 2 gives 262 & 255 =
// 6, and offset 65536 gives 1 where offset 0 gave 0.
char patternAt(std::uint64_t offset) {
    return char((offset * 131 + (offset >> 16)) & 0xff);
}

// The enumerator's number travels in the query string and is cast back in the route: fault=2 asks
// for Overruns.
enum class Fault { None, FailsHalfWay, Overruns, EmptyPiece };

// A body made up while it is sent, so that the test holds no copy of it
// until the client has read it.
class PatternBody : public BodySource {
public:
    PatternBody(std::uint64_t size, Fault fault, std::atomic<int>& alive, std::atomic<int>& pulls)
        : size_(size)
        , fault_(fault)
        , alive_(alive)
        , pulls_(pulls)
        , piece_(100'000, '\0') { // not a power of two: pieces do not line up with anything
        ++alive_;
    }
    ~PatternBody() override { --alive_; }

    std::uint64_t size() const override { return size_; }
    // Delivers one piece per call. The view points into piece_, which the next pull overwrites, so
    // a piece has to be used up before another is asked for. With a size of 950000 the half-way
    // faults strike on the sixth pull, when offset_ is 500000 and so past 475000.
    void pull(Deliver deliver) override {
        ++pulls_;
        if (fault_ == Fault::FailsHalfWay && offset_ >= size_ / 2)
            return deliver(std::nullopt);
        if (fault_ == Fault::EmptyPiece && offset_ >= size_ / 2)
            return deliver(std::string_view{});
        std::size_t count = std::size_t(std::min<std::uint64_t>(piece_.size(), size_ - offset_));
        // Adds one byte to the last piece: at offset 900000 of 950000 the count becomes 50001. A
        // size that is a multiple of 100000 leaves no room in piece_, and the body then ends
        // correctly.
        if (fault_ == Fault::Overruns && offset_ + count == size_)
            count = std::min(piece_.size(), count + 1);
        for (std::size_t i = 0; i < count; ++i)
            piece_[i] = patternAt(offset_ + i);
        offset_ += count;
        deliver(std::string_view(piece_.data(), count));
    }

private:
    std::uint64_t size_;
    Fault fault_;
    std::atomic<int>& alive_;
    std::atomic<int>& pulls_;
    std::uint64_t offset_ = 0;
    std::string piece_;
};

// The server is declared last and therefore destroyed first, while the router, metrics and
// counters that it and its routes refer to still exist.
class StreamedBodyTest : public ::testing::Test {
protected:
    void start(const std::string& address = "127.0.0.1") {
        router.get("/pattern", [this](const Request& r) {
            Response response = Response::text(200, "", "application/octet-stream");
            response.source = std::make_shared<PatternBody>(
                std::stoull(r.query.at("size")),
                r.query.count("fault") ? Fault(std::stoi(r.query.at("fault"))) : Fault::None, alive,
                pulls);
            return response;
        });
        router.get("/echo", [](const Request& r) { return Response::text(200, r.target); });
        options.address = address;
        options.readTimeout = std::chrono::seconds(5);
        server = std::make_unique<HttpServer>(options, router, &metrics);
        server->start();
    }

    double openConnections() { return mureva::testing::openConnections(metrics); }

    Router router;
    Metrics metrics{"test_"};
    ServerOptions options;
    std::atomic<int> alive{0};
    std::atomic<int> pulls{0};
    std::unique_ptr<HttpServer> server;
};

std::string patternOf(std::uint64_t size) {
    std::string bytes(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i)
        bytes[i] = patternAt(i);
    return bytes;
}

} // namespace

TEST_F(StreamedBodyTest, SendsALargeBodyWholeAndKeepsTheConnection) {
    start();
    const std::uint64_t size = 64u << 20;
    HttpTestClient client(server->port());
    auto reply = client.request("GET", "/pattern?size=" + std::to_string(size));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-length"), std::to_string(size));
    EXPECT_EQ(reply.header("content-type"), "application/octet-stream");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 64 MiB strings.
    EXPECT_TRUE(reply.body == patternOf(size)) << "the body differs";
    EXPECT_EQ(client.request("GET", "/pattern?size=0").body, "");
    EXPECT_EQ(client.request("GET", "/echo?after").body, "/echo?after");
    // The body is released on the server's side, possibly a little after the client has its last
    // byte, hence the wait.
    EXPECT_TRUE(eventually([&] { return alive == 0; }));
}

// A body that cannot be completed must not look complete: the client gets
// fewer bytes than announced and the connection ends.
TEST_F(StreamedBodyTest, ABodyThatFailsEndsTheConnectionShort) {
    start();
    for (Fault fault : {Fault::FailsHalfWay, Fault::Overruns, Fault::EmptyPiece}) {
        SCOPED_TRACE(int(fault));
        HttpTestClient client(server->port());
        // Not a whole number of pieces, so the overrun has room in the last one.
        client.sendRaw("GET /pattern?size=950000&fault=" + std::to_string(int(fault)) +
                       " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_FALSE(client.readReply());
    }
    EXPECT_TRUE(eventually([&] { return alive == 0 && openConnections() == 0; }));
    HttpTestClient after(server->port());
    EXPECT_EQ(after.request("GET", "/echo?still").body, "/echo?still");
}

TEST_F(StreamedBodyTest, AClientThatLeavesMidwayFreesTheBodyAndTheConnection) {
    start();
    {
        HttpTestClient client(server->port());
        client.sendRaw("GET /pattern?size=" + std::to_string(1u << 30) +
                       " HTTP/1.1\r\nHost: x\r\n\r\n");
        // The socket buffers fill and the server waits on the client.
        ASSERT_TRUE(eventually([&] { return pulls > 10; }));
    }
    EXPECT_TRUE(eventually([&] { return alive == 0 && openConnections() == 0; }));
    // The whole gigabyte would take 10738 pulls of 100000 bytes. The count is read after the body
    // is gone, so it can no longer grow.
    EXPECT_LT(pulls, 1000); // it stopped pulling long before the gigabyte's end
}

TEST_F(StreamedBodyTest, ListensOnIpv6Loopback) {
    try {
        start("::1");
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
    }
    HttpTestClient client(server->port(), std::chrono::seconds(10), "::1");
    EXPECT_EQ(client.request("GET", "/echo?v6").body, "/echo?v6");
    EXPECT_EQ(client.request("GET", "/pattern?size=300000").body, patternOf(300000));
}
