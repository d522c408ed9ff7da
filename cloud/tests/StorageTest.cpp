#include "LargeTransfer.h"
#include "TwoUsersTest.h"
#include "mureva/common/PercentEncoding.h"

#include <gtest/gtest.h>

using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::Session;
using tavelo::cloud::testing::targetOf;

namespace {

const std::string& png = tavelo::cloud::testing::onePixelPng;

class StorageTest : public tavelo::cloud::testing::TwoUsersTest {};

} // namespace

MUREVA_BACKEND_SUITE(StorageTest);

TEST_P(StorageTest, ServesUploadsThroughLinksEndingInTheEncodedPath) {
    auto uploaded =
        cloud.call("PUT", "/v1/storage/objects/images/20250131/abc.png", png, alice.idToken);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    std::string url = uploaded.json["downloadUrl"];
    std::string lastSegment = url.substr(url.rfind('/') + 1);
    EXPECT_EQ(lastSegment, "images%2F20250131%2Fabc.png");
    auto decoded = mureva::common::percentDecode(lastSegment);
    EXPECT_EQ(decoded->substr(decoded->rfind('/') + 1), "abc.png");

    auto download = cloud.call("GET", targetOf(url)); // no token needed: the link is the secret
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, png);
    EXPECT_EQ(download.headers["content-type"], "image/png");

    std::string token = url.substr(url.find("/download/") + 10, 43);
    EXPECT_EQ(cloud.call("GET", "/v1/storage/download/" + token + "/other.png").status, 404);
    EXPECT_EQ(cloud.call("GET", "/v1/storage/download/wrong-token/" + lastSegment).status, 404);

    auto link = cloud.call("GET", "/v1/storage/objects/images/20250131/abc.png", "", alice.idToken);
    EXPECT_EQ(link.json["downloadUrl"], url);
    // A new upload keeps the link that the documents already hold.
    EXPECT_EQ(cloud.call("PUT", "/v1/storage/objects/images/20250131/abc.png", "v2", alice.idToken)
                  .json["downloadUrl"],
              url);
    EXPECT_EQ(cloud.call("GET", targetOf(url)).body, "v2");

    EXPECT_EQ(cloud.call("DELETE", "/v1/storage/objects/images/20250131/abc.png", "", alice.idToken)
                  .status,
              204);
    EXPECT_EQ(cloud.call("GET", targetOf(url)).status, 404);
}

TEST_P(StorageTest, OnlyTheUploaderChangesAnObject) {
    const std::string path = "/v1/storage/objects/thumbnails/d/t_x.jpg";
    ASSERT_EQ(cloud.call("PUT", path, "jpeg", alice.idToken).status, 200);
    EXPECT_EQ(cloud.call("PUT", path, "evil", bob.idToken).status, 403);
    EXPECT_EQ(cloud.call("DELETE", path, "", bob.idToken).status, 403);
    EXPECT_EQ(cloud.call("GET", path, "", bob.idToken).status, 403);
    EXPECT_EQ(cloud.call("PUT", path, "jpeg", "").status, 401);
    EXPECT_EQ(cloud.call("DELETE", "/v1/storage/objects/never/was.jpg", "", alice.idToken).status,
              404);
}

TEST_P(StorageTest, RefusesPathsThatAreNotPlainObjectNames) {
    const std::string bad[] = {
        "../escape.jpg",   "images/../../etc/passwd",
        "%2e%2e/x.jpg",    "images%2F..%2Fx.jpg",
        "images//x.jpg",   "images/./x.jpg",
        "%2Fetc%2Fpasswd", "a%5Cb.jpg",
        "a%00b.jpg",       "a%0Ab.jpg",
        "images/%FF.jpg",  std::string(600, 'a'),
    };
    for (const auto& path : bad) {
        auto reply = cloud.call("PUT", "/v1/storage/objects/" + path, "x", alice.idToken);
        EXPECT_EQ(reply.status, 400) << path;
        EXPECT_EQ(reply.errorCode(), "invalid-argument") << path;
    }
    // Nothing was written outside the objects folder.
    EXPECT_FALSE(std::filesystem::exists(cloud.dataDir() / "escape.jpg"));
    EXPECT_FALSE(std::filesystem::exists(cloud.dataDir().parent_path() / "escape.jpg"));
}

TEST_P(StorageTest, StreamsLargeUploadsAndDownloadsAndFreesDownloadsLeftMidway) {
    tavelo::cloud::testing::expectLargeTransfersStreamed(cloud, alice, "folder, " + GetParam());
}

TEST_P(StorageTest, UploadsRefusedOrCutShortLeaveNoFile) {
    const std::filesystem::path objects = cloud.dataDir() / "objects";
    ASSERT_EQ(cloud.call("PUT", "/v1/storage/objects/images/kept.png", png, alice.idToken).status,
              200);
    auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(objects))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = files();
    ASSERT_EQ(before.size(), 1u);
    tavelo::cloud::testing::expectFailedUploadsLeaveNothing(cloud, alice,
                                                            [&] { return files() == before; });
}
