// Bodies built to crash or mislead the back end, sent to the real
// tavelo-cloud on each document store: nesting deep enough to exhaust the
// stack, repeated keys, integers beyond 64 bits, a picture count that
// overflows. Each is refused with 400 and the server keeps serving.

#include "CloudProcess.h"
#include "TestDatabase.h"
#include "mureva/common/JsonReader.h"
#include "mureva/testing/DeepJson.h"

#include <gtest/gtest.h>

using namespace tavelo::cloud::testing;
using mureva::common::MAX_JSON_NESTING;
using nlohmann::ordered_json;

namespace {

using mureva::testing::deepJson;

// Runs each test against its own server process, once per store name. SetUp creates the database,
// starts the server on it, signs up one user and writes a first document. The tests then send
// bodies through put or straight through the process and judge the status, the error and what
// reads back. TearDown probes the server once more, so a crash that the test's own replies did not
// show still fails it.
class HostileBodiesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        database_ = tavelo::documents::testing::TestDatabase::create(GetParam());
        // Skipping returns from SetUp here, but TearDown still runs, with cloud_ null.
        if (!database_)
            GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
        std::vector<std::string> arguments;
        // The first constructor argument stays "sqlite" for both parameters; the added option is
        // what points the server at the PostgreSQL database.
        if (GetParam() == "postgres")
            arguments = {"--postgres", database_->location()};
        cloud_ = std::make_unique<CloudProcess>("sqlite", arguments);
        user_ = cloud_->signUp("hostile@example.com");
        // The document has to exist before the tests start, so that the PATCH route below has
        // something to address.
        ASSERT_EQ(put(R"({"fields":{"username":"h"}})").status, 200);
    }
    void TearDown() override {
        // Null when SetUp skipped.
        if (cloud_) {
            EXPECT_EQ(cloud_->call("GET", "/healthz").status, 200) << "the server went away";
        }
        // The server goes first, because it may still be using the database.
        cloud_.reset();
        database_.reset();
    }

    std::string userDocument() const { return "/v1/documents/users/" + user_.uid; }
    ApiReply put(const std::string& body) const {
        return cloud_->call("PUT", userDocument(), body, user_.idToken);
    }

    // Declared before cloud_, so destroyed after it. That keeps the order right even when the
    // health check throws and the resets above are passed over.
    std::unique_ptr<tavelo::documents::testing::TestDatabase> database_;
    std::unique_ptr<CloudProcess> cloud_;
    Session user_;
};

struct Route {
    const char* method;
    std::string target; // "{doc}" stands for the user's own document
    std::string body;   // "{deep}" stands for the hostile value
    bool signedIn;
};

} // namespace

// Sends 4 depths x 2 shapes x 11 routes, 88 requests in all. The smallest depth is already too
// much: a value of MAX_JSON_NESTING levels sits inside at least one object of the body.
TEST_P(HostileBodiesTest, RefusesDeepNestingOnEveryRouteThatReadsABody) {
    const Route routes[] = {
        {"POST", "/v1/auth/signIn", R"({"x":{deep},"email":"nobody@x.co","password":"whatever-1"})",
         false},
        {"POST", "/v1/auth/signUp", R"({"x":{deep},"email":"nobody@x.co","password":"whatever-1"})",
         false},
        {"POST", "/v1/auth/token", R"({"x":{deep},"refreshToken":"r"})", false},
        {"POST", "/v1/auth/signOut", R"({"x":{deep},"refreshToken":"r"})", false},
        {"PATCH", "/v1/auth/account", R"({"x":{deep},"displayName":"d"})", true},
        {"PUT", "{doc}", R"({"fields":{"x":{deep}}})", true},
        {"PATCH", "{doc}", R"({"fields":{"x":{deep}}})", true},
        {"POST", "/v1/documents/artworks", R"({"fields":{"x":{deep}}})", true},
        {"POST", "/v1/query",
         R"({"collection":"artworks","where":[{"field":"uid","value":{deep}}]})", true},
        {"POST", "/v1/generation/run", R"({"api_name":"txt2img","x":{deep}})", true},
        {"POST", "/v1/generation/run_runpod",
         R"({"api_name":"txt2img","runpod_endpoint":"e1","x":{deep}})", true},
    };
    // 100,000 levels crashed the reader's callers; 2,000 and 10,000 reached
    // the store, whose own JSON functions gave up with a 500 on SQLite.
    for (int levels : {100'000, 10'000, 2'000, MAX_JSON_NESTING})
        for (bool objects : {false, true})
            for (const auto& route : routes) {
                std::string body = route.body;
                // Each route body must contain the placeholder, since replace throws when find
                // returns npos. The 6 is its length.
                body.replace(body.find("{deep}"), 6, deepJson(levels, objects));
                std::string target = route.target == "{doc}" ? userDocument() : route.target;
                std::string name = std::string(route.method) + " " + route.target + " " +
                                   std::to_string(levels) + (objects ? " objects" : " arrays");
                auto reply =
                    cloud_->call(route.method, target, body, route.signedIn ? user_.idToken : "");
                // The reply is cut to 300 characters so that an echoed body cannot flood the log.
                ASSERT_EQ(reply.status, 400) << name << ": " << reply.body.substr(0, 300);
                // The text tells this refusal from any other 400. It spells the limit out, so it
                // does not follow a change to MAX_JSON_NESTING.
                EXPECT_NE(reply.body.find("nests deeper than 64 levels"), std::string::npos)
                    << name << ": " << reply.body.substr(0, 300);
            }
}

TEST_P(HostileBodiesTest, StoresDocumentsNestedUpToTheLimit) {
    // The body and "fields" take two levels.
    const std::string value = deepJson(MAX_JSON_NESTING - 2, true);
    auto stored = put(R"({"fields":{"x":)" + value + "}}");
    ASSERT_EQ(stored.status, 200) << stored.body.substr(0, 300);
    auto read = cloud_->call("GET", userDocument(), {}, user_.idToken);
    ASSERT_EQ(read.status, 200);
    // Compared as text, so deepJson has to write the same compact form as dump().
    EXPECT_EQ(read.json["fields"]["x"].dump(), value);
    // One level more tips it over: with a limit of 64, 62 + 2 levels are stored and 63 + 2 are
    // refused.
    EXPECT_EQ(put(R"({"fields":{"x":)" + deepJson(MAX_JSON_NESTING - 1, true) + "}}").status, 400);
}

// Separates two refusals. 2^64 fits no 64-bit integer and fails as JSON, while 2^63 still fits an
// unsigned one, so it parses and is refused later as an argument.
TEST_P(HostileBodiesTest, RefusesRepeatedKeysAndIntegersBeyond64Bits) {
    struct Case {
        const char* name;
        // For accepted cases, write this without spaces, as the read-back is compared with it
        // character by character.
        std::string fields;
        const char* code; // empty: stored and read back as written
    };
    const Case cases[] = {
        {"a repeated field", R"({"a":1,"a":2})", "invalid-json"},
        {"a repeated key deeper down", R"({"a":{"b":1,"b":1}})", "invalid-json"},
        {"below the signed range", R"({"n":-9223372036854775809})", "invalid-json"},
        {"2^64", R"({"n":18446744073709551616})", "invalid-json"},
        {"10^39", R"({"n":[1000000000000000000000000000000000000000]})", "invalid-json"},
        {"2^63, beyond what the store keeps", R"({"n":9223372036854775808})", "invalid-argument"},
        {"the largest signed integer", R"({"n":9223372036854775807})", ""},
        {"the smallest signed integer", R"({"n":-9223372036854775808})", ""},
        {"the same key in sibling objects", R"({"a":[{"k":1},{"k":2}]})", ""},
    };
    for (const auto& c : cases) {
        auto reply = put(R"({"fields":)" + c.fields + "}");
        // Tests the first character, so an accepted case needs "" and not a null pointer.
        if (*c.code) {
            EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.body;
            EXPECT_EQ(reply.errorCode(), c.code) << c.name << ": " << reply.body;
            continue;
        }
        ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.body;
        auto read = cloud_->call("GET", userDocument(), {}, user_.idToken);
        // Also catches a detour through double, which would turn 9223372036854775807 into
        // 9.223372036854776e+18. Each PUT must replace the fields of the case before it for this
        // to match.
        EXPECT_EQ(read.json["fields"].dump(), c.fields) << c.name;
    }
    // The registered address comes first and another second, so a reader keeping either one would
    // pick an account silently. The 400 shows that neither is chosen.
    auto signIn = cloud_->call(
        "POST", "/v1/auth/signIn",
        R"({"email":"hostile@example.com","email":"other@example.com","password":"password-1"})");
    EXPECT_EQ(signIn.status, 400) << signIn.body;
    EXPECT_EQ(signIn.errorCode(), "invalid-json");
}

TEST_P(HostileBodiesTest, RefusesAPictureCountThatOverflows) {
    // 4611686018427387904 is 2^62 and fits a signed 64-bit integer, so the JSON itself is valid.
    // Only the product with n_iter, 2^63, goes one past the largest signed value.
    const std::string job = R"("api_name":"txt2img","runpod_endpoint":"e1",)"
                            R"("batch_size":4611686018427387904,"n_iter":2)";
    for (const char* route : {"/v1/generation/run", "/v1/generation/run_runpod"}) {
        auto reply = cloud_->call("POST", route, "{" + job + "}", user_.idToken);
        EXPECT_EQ(reply.status, 400) << route << ": " << reply.body;
        EXPECT_NE(reply.body.find("out of range"), std::string::npos)
            << route << ": " << reply.body;
    }
}

// The parameter doubles as the test name's suffix, as in RefusesAPictureCountThatOverflows/sqlite,
// so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, HostileBodiesTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& backend) { return backend.param; });
