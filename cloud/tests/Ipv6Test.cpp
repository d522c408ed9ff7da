// Every address the server takes or reaches given as an IPv6 literal: its
// own, the object store's, the diffusion server's and, when the tests have
// a PostgreSQL cluster, the database's.

#include "CloudProcess.h"
#include "TwoUsersTest.h"
#include "s3/S3Server.h"
#include "util/Crypto.h"

#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::S3Server;
using tavelo::cloud::testing::targetOf;
using tavelo::documents::testing::TestDatabase;
using tavelo::generation::testing::ServerProcess;

namespace {

bool hasIpv6Loopback() {
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (probe < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return bound;
}

std::string overIpv6(std::string url) {
    const std::string v4 = "@127.0.0.1:";
    if (auto at = url.find(v4); at != std::string::npos)
        url.replace(at, v4.size(), "@[::1]:");
    return url;
}

} // namespace

TEST(Ipv6Loopback, ServesAndReachesItsPeersOnIpv6Literals) {
    if (!hasIpv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    if (auto problem = tavelo::cloud::testing::s3ToolsProblem(); !problem.empty())
        FAIL() << problem;
    const auto folder =
        std::filesystem::temp_directory_path() / ("ipv6-" + tavelo::cloud::randomToken(9));
    std::filesystem::create_directories(folder);

    S3Server s3(0, "::1");
    ServerProcess diffusion(DIFFUSION_PREVIEW_BINARY, {"--listen", "[::1]:0", "--step-ms", "1"});
    diffusion.start();
    const auto generation = folder / "generation.json";
    std::ofstream(generation) << nlohmann::json{
        {"default_server", "http://[::1]:" + std::to_string(diffusion.port())}};
    std::vector<std::string> arguments{
        "--listen",     "[::1]:0",
        "--generation", generation.string(),
        "--storage",    tavelo::cloud::testing::writeS3Settings(folder, s3.endpoint()).string()};
    auto database = TestDatabase::create("postgres");
    if (database) {
        arguments.push_back("--postgres");
        arguments.push_back(overIpv6(database->location()));
    }

    {
        CloudProcess cloud("sqlite", arguments);
        EXPECT_EQ(cloud.call("GET", "/healthz").status, 200);
        auto guest = cloud.guest();
        const std::string& png = tavelo::cloud::testing::onePixelPng;
        auto uploaded = cloud.call("PUT", "/v1/storage/objects/images/v6.png", png, guest.idToken);
        ASSERT_EQ(uploaded.status, 200) << uploaded.body;
        const std::string link = uploaded.json["downloadUrl"];
        EXPECT_TRUE(link.starts_with("http://[::1]:" + std::to_string(cloud.port()) + "/")) << link;
        EXPECT_EQ(cloud.call("GET", targetOf(link)).body, png);

        mureva::testing::HttpTestClient painter(diffusion.port(), std::chrono::seconds(10), "::1");
        auto painted = nlohmann::json::parse(
            painter
                .request("POST", "/sdapi/v1/txt2img",
                         R"({"prompt": "over six", "width": 64, "height": 64, "steps": 1})",
                         "Content-Type: application/json")
                .body);
        auto relayed = cloud.call("POST", "/v1/generation/sdapi/v1/png-info",
                                  nlohmann::json{{"image", painted["images"][0]}}.dump(),
                                  guest.idToken, "Content-Type: application/json");
        EXPECT_EQ(relayed.status, 200) << relayed.body;
        EXPECT_NE(relayed.body.find("over six"), std::string::npos) << relayed.body;
    }
    std::filesystem::remove_all(folder);
}
