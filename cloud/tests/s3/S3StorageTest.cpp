#include "CloudProcess.h"
#include "LargeTransfer.h"
#include "S3Server.h"
#include "TwoUsersTest.h"
#include "storage/StorageModule.h"
#include "util/Crypto.h"

#include <gtest/gtest.h>
#include <random>

using tavelo::cloud::testing::BucketObject;
using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::S3Server;
using tavelo::cloud::testing::Session;
using tavelo::cloud::testing::SigningProxy;
using tavelo::cloud::testing::targetOf;
using tavelo::cloud::testing::writeS3Settings;
using tavelo::generation::testing::ServerProcess;

namespace {

const std::string& png = tavelo::cloud::testing::onePixelPng;

std::string randomBytes(std::size_t size) {
    std::mt19937_64 random(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

// Beyond the threshold below, so it goes up in three parts of 5, 5 and 2 MiB.
const std::string& largeObject() {
    static const std::string bytes = randomBytes(12u << 20);
    return bytes;
}

const nlohmann::json inParts = {{"multipartThresholdBytes", 8 << 20}, {"partSizeBytes", 5 << 20}};

class S3StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = tavelo::cloud::testing::s3ToolsProblem(); !problem.empty())
            FAIL() << problem;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Every request of the server to the store passes the signature check.
    std::unique_ptr<CloudProcess> cloudThrough(const SigningProxy& proxy,
                                               const std::string& secret = "S3RVER") {
        auto settings = writeS3Settings(folder, proxy.endpoint(), secret, inParts);
        return std::make_unique<CloudProcess>("sqlite",
                                              std::vector<std::string>{"--storage", settings});
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("s3-settings-" + tavelo::cloud::randomToken(9));
};

std::string uploadedLink(const CloudProcess& cloud, const Session& user, const std::string& path,
                         const std::string& bytes) {
    auto reply = cloud.call("PUT", "/v1/storage/objects/" + path, bytes, user.idToken);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json.value("downloadUrl", "");
}

std::multiset<std::pair<long long, std::string>> sizesAndHashes(const S3Server& s3) {
    std::multiset<std::pair<long long, std::string>> found;
    for (const BucketObject& object : s3.objects())
        found.insert({object.size, object.sha256});
    return found;
}

} // namespace

TEST_F(S3StorageTest, KeepsEachUploadInTheBucketBehindTheUsualLinks) {
    S3Server s3;
    SigningProxy checked(s3.port());
    auto cloud = cloudThrough(checked);
    Session alice = cloud->signUp("alice@example.com");

    const std::string small = uploadedLink(*cloud, alice, "images/d/a.png", png);
    const std::string large = uploadedLink(*cloud, alice, "images/d/b.bin", largeObject());
    EXPECT_EQ(targetOf(small).rfind("/v1/storage/download/", 0), 0u);
    EXPECT_TRUE(small.ends_with("/images%2Fd%2Fa.png"));
    EXPECT_EQ(cloud->call("GET", targetOf(small)).body, png);
    EXPECT_EQ(cloud->call("GET", targetOf(large)).body, largeObject());

    // Another client reads the same bytes from the bucket, the large one put
    // together from its parts.
    using Stored = std::multiset<std::pair<long long, std::string>>;
    EXPECT_EQ(sizesAndHashes(s3),
              (Stored{{(long long)png.size(), tavelo::cloud::sha256Hex(png)},
                      {(long long)largeObject().size(), tavelo::cloud::sha256Hex(largeObject())}}));
    for (const BucketObject& object : s3.objects())
        EXPECT_EQ(object.key.find("images"), std::string::npos)
            << "a client's path reached the bucket";

    // A replacement keeps the link and leaves only its own bytes behind.
    EXPECT_EQ(uploadedLink(*cloud, alice, "images/d/a.png", "second"), small);
    EXPECT_EQ(cloud->call("GET", targetOf(small)).body, "second");
    EXPECT_EQ(sizesAndHashes(s3),
              (Stored{{6, tavelo::cloud::sha256Hex("second")},
                      {(long long)largeObject().size(), tavelo::cloud::sha256Hex(largeObject())}}));

    ASSERT_EQ(cloud->call("DELETE", "/v1/storage/objects/images/d/b.bin", "", alice.idToken).status,
              204);
    EXPECT_EQ(cloud->call("GET", targetOf(large)).status, 404);
    EXPECT_EQ(s3.objects().size(), 1u);

    cloud->restart();
    EXPECT_EQ(cloud->call("GET", targetOf(small)).body, "second");
}

// Straight to the store: the signing proxy would copy every byte once more.
TEST_F(S3StorageTest, StreamsLargeUploadsAndDownloadsAndFreesDownloadsLeftMidway) {
    S3Server s3;
    CloudProcess cloud("sqlite",
                       {"--storage", writeS3Settings(folder, s3.endpoint(), "S3RVER", inParts)});
    tavelo::cloud::testing::expectLargeTransfersStreamed(cloud, cloud.signUp("alice@example.com"),
                                                         "s3rver");
    // Another client reads both uploads whole from the bucket, put together from their parts.
    const BucketObject expected{"", (long long)tavelo::cloud::StorageModule::maxObjectBytes,
                                tavelo::cloud::sha256Hex(tavelo::cloud::testing::largestObject())};
    const auto stored = s3.objects();
    ASSERT_EQ(stored.size(), 2u);
    for (const BucketObject& object : stored) {
        EXPECT_EQ(object.size, expected.size);
        EXPECT_EQ(object.sha256, expected.sha256);
    }
}

TEST_F(S3StorageTest, UploadsRefusedOrCutShortLeaveNothingInTheBucket) {
    S3Server s3;
    CloudProcess cloud("sqlite",
                       {"--storage", writeS3Settings(folder, s3.endpoint(), "S3RVER", inParts)});
    tavelo::cloud::testing::expectFailedUploadsLeaveNothing(
        cloud, cloud.signUp("alice@example.com"), [&] { return s3.objects().empty(); });
}

// A reply already under way cannot turn into an error: it must not look
// complete either.
TEST_F(S3StorageTest, ADownloadTheStoreBreaksOffEndsShortOfItsLength) {
    S3Server s3;
    ServerProcess breaking(MUREVA_NODE, {TAVELO_CLOUD_TESTS "/tcp-forward.js", "0",
                                         std::to_string(s3.port()), std::to_string(3u << 20)});
    breaking.start();
    nlohmann::json settings = inParts;
    settings.update({{"attempts", 2}, {"firstRetryDelayMs", 10}});
    CloudProcess cloud("sqlite",
                       {"--storage", writeS3Settings(folder, breaking.url(), "S3RVER", settings)});
    Session alice = cloud.signUp("alice@example.com");
    const std::string large = uploadedLink(cloud, alice, "images/d/b.bin", largeObject());
    const std::string small = uploadedLink(cloud, alice, "images/d/a.png", png);

    mureva::testing::HttpTestClient client(cloud.port());
    client.sendRaw("GET " + targetOf(large) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_FALSE(client.readReply());
    EXPECT_EQ(cloud.call("GET", targetOf(small)).body, png);
}

TEST_F(S3StorageTest, TriesAgainWhenTheStoreIsBusyOrFailsForAMoment) {
    S3Server s3;
    SigningProxy busy(s3.port(), true); // every other request: 503 SlowDown or 500
    auto cloud = cloudThrough(busy);
    Session alice = cloud->signUp("alice@example.com");

    const std::string large = uploadedLink(*cloud, alice, "images/d/b.bin", largeObject());
    const std::string small = uploadedLink(*cloud, alice, "images/d/a.png", png);
    EXPECT_EQ(cloud->call("GET", targetOf(large)).body, largeObject());
    EXPECT_EQ(cloud->call("GET", targetOf(small)).body, png);
    EXPECT_EQ(s3.objects().size(), 2u);
}

TEST_F(S3StorageTest, AStoreThatIsDownAnswers503UntilItComesBack) {
    unsigned short port;
    {
        S3Server probe; // only to find a free port that the store comes back on
        port = probe.port();
    }
    SigningProxy checked(port);
    auto cloud = cloudThrough(checked);
    Session alice = cloud->signUp("alice@example.com");

    EXPECT_EQ(cloud->call("GET", "/healthz").status, 503);
    auto refused = cloud->call("PUT", "/v1/storage/objects/images/d/a.png", png, alice.idToken);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.errorCode(), "unavailable");
    // Nothing was recorded for the upload that was not stored.
    EXPECT_EQ(cloud->call("GET", "/v1/storage/objects/images/d/a.png", "", alice.idToken).status,
              404);

    S3Server s3(port);
    EXPECT_EQ(cloud->call("GET", "/healthz").status, 200);
    const std::string link = uploadedLink(*cloud, alice, "images/d/a.png", png);
    s3.stop();
    EXPECT_EQ(cloud->call("GET", targetOf(link)).status, 503);
    s3.start();
    EXPECT_EQ(cloud->call("GET", targetOf(link)).body, png);
}

TEST_F(S3StorageTest, RefusedCredentialsKeepTheServerUnhealthy) {
    S3Server s3;
    SigningProxy checked(s3.port());
    auto cloud = cloudThrough(checked, "not-the-secret");
    Session alice = cloud->signUp("alice@example.com");

    EXPECT_EQ(cloud->call("GET", "/healthz").status, 503);
    auto refused = cloud->call("PUT", "/v1/storage/objects/images/d/a.png", png, alice.idToken);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.errorCode(), "unavailable");
    EXPECT_TRUE(s3.objects().empty());
}
