#include "CloudProcess.h"
#include "TestDatabase.h"
#include "mureva/testing/HttpTestClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using mureva::testing::HttpTestClient;
using tavelo::cloud::testing::CloudProcess;
using tavelo::generation::testing::ServerProcess;

namespace {

unsigned short freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// "postgresql://user:password@127.0.0.1:PORT/..." with the port replaced.
std::string withPort(const std::string& url, unsigned short port, unsigned short* oldPort) {
    const std::size_t host = url.find("@127.0.0.1:") + 11;
    const std::size_t end = url.find('/', host);
    *oldPort = (unsigned short)std::stoi(url.substr(host, end - host));
    return url.substr(0, host) + std::to_string(port) + url.substr(end);
}

// A PostgreSQL database that the server reaches through a forwarder on a
// port of its own (`url`), so that the test decides when and whether the
// database answers.
class LateDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = tavelo::documents::testing::TestDatabase::create("postgres");
        if (!database)
            GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
        url = withPort(database->location(), forwardedPort, &databasePort);
    }

    ServerProcess forwarder() const {
        return ServerProcess(MUREVA_NODE,
                             {TAVELO_CLOUD_TESTS "/tcp-forward.js", std::to_string(forwardedPort),
                              std::to_string(databasePort)});
    }

    std::unique_ptr<tavelo::documents::testing::TestDatabase> database;
    unsigned short databasePort = 0;
    const unsigned short forwardedPort = freeLoopbackPort();
    std::string url;
};

} // namespace

// An instance started before its database serves 503 until the database
// answers, then everything, without a restart.
TEST_F(LateDatabaseTest, StartsBeforeTheDatabaseAndServesOnceItAnswers) {
    CloudProcess cloud("sqlite", {"--postgres", url});
    auto healthz = cloud.call("GET", "/healthz");
    EXPECT_EQ(healthz.status, 503);
    EXPECT_EQ(healthz.errorCode(), "unavailable");
    auto signUp = cloud.call("POST", "/v1/auth/signUp",
                             R"({"email":"late@example.com","password":"password-1"})");
    EXPECT_EQ(signUp.status, 503);
    EXPECT_EQ(signUp.errorCode(), "unavailable");
    EXPECT_EQ(cloud.call("PUT", "/v1/storage/objects/a.png", std::string(2u << 20, 'x')).status,
              503);

    ServerProcess forwarding = forwarder();
    forwarding.start();
    // As a load balancer's health check sees it: while the waiting server
    // hands the port to the whole one, a look may find nothing listening.
    int status = 0;
    for (int i = 0; i < 200 && status != 200; ++i) { // retries wait 8 s at most
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            status = cloud.call("GET", "/healthz").status;
        } catch (const std::runtime_error&) {
            status = 0;
        }
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(cloud
                  .call("POST", "/v1/auth/signUp",
                        R"({"email":"late@example.com","password":"password-1"})")
                  .status,
              201);
}

// A database that stops answering holds the calls that reach it, not the
// server: what needs no database is still answered, and the held reads are
// answered once the database is back.
TEST_F(LateDatabaseTest, ADatabaseThatStopsAnsweringHoldsItsCallsButNotTheServer) {
    ServerProcess forwarding = forwarder();
    forwarding.start();
    CloudProcess cloud("sqlite", {"--postgres", url});
    const auto guest = cloud.guest();

    // More reads than the server has network threads (2).
    ::kill(forwarding.pid(), SIGSTOP);
    std::unique_ptr<ServerProcess, void (*)(ServerProcess*)> resume(
        &forwarding, [](ServerProcess* stopped) { ::kill(stopped->pid(), SIGCONT); });
    std::vector<std::unique_ptr<HttpTestClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<HttpTestClient>(cloud.port()));
        held.back()->sendRaw("GET /v1/documents/artworks/none HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Authorization: Bearer " +
                             guest.idToken + "\r\n\r\n");
    }
    // Time for the reads to reach the database before the next request.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(cloud.call("GET", "/metrics").status, 200);

    resume.reset();
    for (auto& client : held) {
        const auto reply = client->readReply();
        ASSERT_TRUE(reply) << "a held read was dropped";
        EXPECT_EQ(reply->status, 404);
    }
}
