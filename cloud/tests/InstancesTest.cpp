#include "BackendTest.h"
#include "CloudProcess.h"
#include "mureva/common/Base64.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using nlohmann::ordered_json;
using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::Session;

namespace {

std::string credentials(const std::string& email, const std::string& password) {
    return ordered_json{{"email", email}, {"password", password}}.dump();
}

std::string keyIdOf(const std::string& token) {
    auto header = mureva::common::base64UrlDecode(token.substr(0, token.find('.')));
    return ordered_json::parse(*header).value("kid", "");
}

// Instances look at the key file again within a second: a change shows
// within a few.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 50; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Two instances of one service: the same database and the same keys folder.
class InstancesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (first.unavailable())
            GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
        second = std::make_unique<CloudProcess>(
            first, std::vector<std::string>{"--keys", (first.dataDir() / "keys").string()});
    }

    int accountStatus(const CloudProcess& instance, const std::string& token) const {
        return instance.call("GET", "/v1/auth/account", "", token).status;
    }

    CloudProcess first{GetParam()};
    std::unique_ptr<CloudProcess> second;
};

} // namespace

MUREVA_BACKEND_SUITE(InstancesTest);

TEST_P(InstancesTest, ShareSignInsAndTheThrottle) {
    Session alice = first.signUp("alice@example.com", "the-password");
    EXPECT_EQ(accountStatus(*second, alice.idToken), 200);
    auto again =
        second->call("POST", "/v1/auth/signIn", credentials("alice@example.com", "the-password"));
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(accountStatus(first, again.json["idToken"]), 200);

    // Five guesses spread over both instances lock the account out on both.
    for (int i = 0; i < 5; ++i) {
        const CloudProcess& instance = i % 2 ? *second : first;
        EXPECT_EQ(
            instance.call("POST", "/v1/auth/signIn", credentials("alice@example.com", "guess"))
                .errorNumber(),
            12);
    }
    for (const CloudProcess* instance : {&first, second.get()})
        EXPECT_EQ(
            instance
                ->call("POST", "/v1/auth/signIn", credentials("alice@example.com", "the-password"))
                .status,
            429);
}

TEST_P(InstancesTest, RotatedKeysSignAnewWithoutSigningAnyoneOut) {
    Session alice = first.signUp("alice@example.com", "the-password");
    const std::string before = alice.idToken;
    EXPECT_NE(first.runCommand({"keys", "rotate"}).find("new signing key"), std::string::npos);

    for (const CloudProcess* instance : {&first, second.get()})
        EXPECT_TRUE(eventually(
            [&] { return instance->call("GET", "/v1/auth/jwks").json["keys"].size() == 2; }));
    EXPECT_EQ(accountStatus(first, before), 200);
    EXPECT_EQ(accountStatus(*second, before), 200);

    auto after =
        second->call("POST", "/v1/auth/signIn", credentials("alice@example.com", "the-password"));
    ASSERT_EQ(after.status, 200);
    const std::string rotated = after.json["idToken"];
    EXPECT_NE(keyIdOf(rotated), keyIdOf(before));
    EXPECT_EQ(first.call("GET", "/v1/auth/jwks").json["keys"][0]["kid"], keyIdOf(rotated));
    EXPECT_EQ(accountStatus(first, rotated), 200);

    // The next rotation retires the key of the first token, and only that one.
    first.runCommand({"keys", "rotate"});
    for (const CloudProcess* instance : {&first, second.get()})
        EXPECT_TRUE(eventually([&] { return accountStatus(*instance, before) == 401; }));
    EXPECT_EQ(accountStatus(first, rotated), 200);
    EXPECT_EQ(accountStatus(*second, rotated), 200);
}
