#include "CloudProcess.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;
using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::Session;

namespace {

std::string fields(const ordered_json& f) {
    return ordered_json{{"fields", f}}.dump();
}

ordered_json artwork(const std::string& uid, long long date, bool publish) {
    return {{"id", "x"},          {"uid", uid},    {"username", "u"},      {"create_date", date},
            {"width", 512},       {"height", 512}, {"bucketPath", "d"},    {"imageUrl", ""},
            {"thumbnailUrl", ""}, {"seed", -1},    {"promptConfig", "{}"}, {"publish", publish}};
}

class DocumentAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        alice = cloud.signUp("alice@example.com");
        bob = cloud.signUp("bob@example.com");
        admin = cloud.signUp("admin@example.com");
        int status = -1;
        cloud.runCommand({"admin", "grant", "admin@example.com"}, &status);
        ASSERT_EQ(status, 0);
        put(alice, "/v1/documents/artworks/art-a", artwork(alice.uid, 1, false), 200);
        put(bob, "/v1/documents/artworks/art-b", artwork(bob.uid, 2, false), 200);
        put(admin, "/v1/documents/artworks/art-b", artwork(bob.uid, 2, true), 200);
        put(alice, "/v1/documents/users/" + alice.uid, {{"username", "alice"}}, 200);
        auto like =
            cloud.call("POST", "/v1/documents/likes",
                       fields({{"userId", alice.uid}, {"artworkId", "art-b"}}), alice.idToken);
        ASSERT_EQ(like.status, 201);
        aliceLike = like.json["id"];
    }

    void put(const Session& who, const std::string& path, const ordered_json& f, int status) {
        auto reply = cloud.call("PUT", path, fields(f), who.idToken);
        ASSERT_EQ(reply.status, status) << path << " " << reply.body;
    }

    CloudProcess cloud;
    Session alice, bob, admin;
    std::string aliceLike;
};

} // namespace

TEST_F(DocumentAccessTest, EnforcesTheRulesOfEachCollection) {
    auto query = [](ordered_json q) { return q.dump(); };
    struct Case {
        const char* name;
        const Session* who;
        std::string method, path, body;
        int status;
    };
    const std::vector<Case> cases = {
        {"own user document", &alice, "GET", "/v1/documents/users/" + alice.uid, "", 200},
        {"absent own user document", &bob, "GET", "/v1/documents/users/" + bob.uid, "", 404},
        {"another's user document", &bob, "GET", "/v1/documents/users/" + alice.uid, "", 403},
        {"write another's user document", &bob, "PUT", "/v1/documents/users/" + alice.uid,
         fields({{"username", "x"}}), 403},
        {"create artwork under another uid", &alice, "PUT", "/v1/documents/artworks/new",
         fields(artwork(bob.uid, 3, false)), 403},
        {"create own artwork published", &alice, "PUT", "/v1/documents/artworks/new",
         fields(artwork(alice.uid, 3, true)), 403},
        {"read another's unpublished artwork", &bob, "GET", "/v1/documents/artworks/art-a", "",
         403},
        {"read a published artwork", &alice, "GET", "/v1/documents/artworks/art-b", "", 200},
        {"admin reads an unpublished artwork", &admin, "GET", "/v1/documents/artworks/art-a", "",
         200},
        {"update another's artwork", &bob, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"seed", 5}}), 403},
        {"give an artwork away", &alice, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"uid", bob.uid}}), 403},
        {"publish own artwork", &alice, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"publish", true}}), 403},
        {"publish as a string", &admin, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"publish", "yes"}}), 400},
        {"delete another's artwork", &alice, "DELETE", "/v1/documents/artworks/art-b", "", 403},
        {"update an absent artwork", &alice, "PATCH", "/v1/documents/artworks/none",
         fields({{"seed", 1}}), 404},
        {"like as someone else", &alice, "POST", "/v1/documents/likes",
         fields({{"userId", bob.uid}, {"artworkId", "art-b"}}), 403},
        {"delete another's like", &bob, "DELETE", "/v1/documents/likes/" + aliceLike, "", 403},
        {"read another's like", &bob, "GET", "/v1/documents/likes/" + aliceLike, "", 403},
        {"add to users", &alice, "POST", "/v1/documents/users", fields({{"username", "x"}}), 403},
        {"internal collection", &alice, "GET", "/v1/documents/_accounts/" + alice.uid, "", 403},
        {"unknown collection", &alice, "PUT", "/v1/documents/other/x",
         fields(ordered_json::object()), 403},
        {"query own artworks", &alice, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "uid"}, {"value", alice.uid}}}}}),
         200},
        {"query another's artworks", &alice, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "uid"}, {"value", bob.uid}}}}}),
         403},
        {"query the feed", &bob, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "publish"}, {"value", true}}}}}),
         200},
        {"query every artwork", &alice, "POST", "/v1/query", query({{"collection", "artworks"}}),
         403},
        {"admin queries every artwork", &admin, "POST", "/v1/query",
         query({{"collection", "artworks"}}), 200},
        {"query others' likes", &bob, "POST", "/v1/query",
         query(
             {{"collection", "likes"}, {"where", {{{"field", "artworkId"}, {"value", "art-b"}}}}}),
         403},
        {"query users", &admin, "POST", "/v1/query", query({{"collection", "users"}}), 403},
        {"filter on an unknown field", &alice, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "colour"}, {"value", 1}}}}}),
         400},
        {"order by an unknown field", &alice, "POST", "/v1/query",
         query({{"collection", "likes"},
                {"where", {{{"field", "userId"}, {"value", alice.uid}}}},
                {"orderBy", {{"field", "date"}}}}),
         400},
        // Allowed writes last: they change what the rows above read.
        {"admin publishes", &admin, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"publish", true}}), 200},
        {"delete own like", &alice, "DELETE", "/v1/documents/likes/" + aliceLike, "", 204},
        {"admin deletes another's artwork", &admin, "DELETE", "/v1/documents/artworks/art-b", "",
         204},
        {"delete it again", &admin, "DELETE", "/v1/documents/artworks/art-b", "", 404},
    };
    for (const auto& c : cases) {
        auto reply = cloud.call(c.method, c.path, c.body, c.who->idToken);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        if (c.status == 403) {
            EXPECT_EQ(reply.errorCode(), "permission-denied") << c.name;
        }
    }
}

TEST_F(DocumentAccessTest, RefusesMalformedBodiesAndChangesNothing) {
    const std::string path = "/v1/documents/artworks/art-a";
    const std::pair<std::string, std::string> bodies[] = {
        {"PUT", "{broken"},
        {"PUT", "[1,2]"},
        {"PUT", R"({"fields":[1]})"},
        {"PUT", R"({"other":{}})"},
        {"PATCH", R"({"fields":"seed"})"},
    };
    auto before = cloud.call("GET", path, "", alice.idToken).body;
    for (const auto& [method, body] : bodies) {
        auto reply = cloud.call(method, path, body, alice.idToken);
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_TRUE(reply.errorCode() == "invalid-json" || reply.errorCode() == "invalid-argument");
    }
    EXPECT_EQ(cloud.call("GET", path, "", alice.idToken).body, before);

    const std::string queries[] = {
        R"({"where":[]})",
        R"({"collection":"likes","where":{"userId":"x"}})",
        R"({"collection":"likes","where":[{"field":"userId"}]})",
        R"({"collection":"likes","limit":0})",
        R"({"collection":"likes","limit":"5"})",
        R"({"collection":"likes","orderBy":{"field":"userId","descending":"yes"}})",
    };
    for (const auto& body : queries)
        EXPECT_EQ(cloud.call("POST", "/v1/query", body, alice.idToken).status, 400) << body;
}

TEST_F(DocumentAccessTest, KeepsValueTypesExactly) {
    ordered_json typed = {{"username", "a"}, {"n", 1},
                          {"d", 1.0},        {"big", 9007199254740993LL},
                          {"s", "1"},        {"b", false},
                          {"z", nullptr},    {"o", {{"k", ordered_json::array({1, 2.5, "x"})}}}};
    put(alice, "/v1/documents/users/" + alice.uid, typed, 200);
    auto reply = cloud.call("GET", "/v1/documents/users/" + alice.uid, "", alice.idToken);
    EXPECT_EQ(reply.json["fields"].dump(), typed.dump());
}

TEST_F(DocumentAccessTest, PagesTheFeedNewestFirst) {
    for (int i = 0; i < 25; ++i)
        put(admin, "/v1/documents/artworks/feed-" + std::to_string(i),
            artwork(admin.uid, 100 + i, true), 200);
    put(admin, "/v1/documents/artworks/hidden", artwork(admin.uid, 500, false), 200);
    ordered_json query = {{"collection", "artworks"},
                          {"where", {{{"field", "publish"}, {"value", true}}}},
                          {"orderBy", {{"field", "create_date"}, {"descending", true}}},
                          {"limit", 10}};
    std::vector<long long> dates;
    std::vector<std::size_t> pageSizes;
    for (int page = 0; page < 4; ++page) {
        auto reply = cloud.call("POST", "/v1/query", query.dump(), bob.idToken);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const auto& documents = reply.json["documents"];
        pageSizes.push_back(documents.size());
        for (const auto& doc : documents)
            dates.push_back(doc["fields"]["create_date"]);
        if (documents.empty())
            break;
        // Alternate the two cursor forms: the whole last document, or its id.
        if (page % 2 == 0)
            query["startAfter"] = documents.back();
        else
            query["startAfter"] = {{"id", documents.back()["id"]}};
    }
    EXPECT_EQ(pageSizes, (std::vector<std::size_t>{10, 10, 6, 0})); // 25 and art-b, not "hidden"
    EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend()));
    EXPECT_EQ(dates.front(), 124);
}
