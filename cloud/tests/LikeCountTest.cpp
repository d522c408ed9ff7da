// Like counts against the real server, on SQLite and on PostgreSQL (when
// MUREVA_TEST_POSTGRES_URL names a server): many users liking at the same
// time lose no like, and a user counts once however many like documents
// they have for an artwork.

#include "CloudProcess.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tavelo::cloud::testing {
namespace {

using nlohmann::ordered_json;

class LikeCountTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        database_ = documents::testing::TestDatabase::create(GetParam());
        if (!database_)
            GTEST_SKIP() << documents::testing::postgresSkipMessage();
        std::vector<std::string> arguments;
        if (GetParam() == "postgres")
            arguments = {"--postgres", database_->location()};
        cloud_ = std::make_unique<CloudProcess>("sqlite", arguments);
    }

    ApiReply like(const Session& user, const std::string& artworkId) const {
        const ordered_json body = {{"fields", {{"userId", user.uid}, {"artworkId", artworkId}}}};
        return cloud_->call("POST", "/v1/documents/likes", body.dump(), user.idToken);
    }

    ApiReply counts(const ordered_json& body, const std::string& token) const {
        return cloud_->call("POST", "/v1/likes/counts", body.dump(), token);
    }

    ordered_json countsOf(const std::vector<std::string>& artworkIds,
                          const std::string& token) const {
        const ApiReply reply = counts({{"artworkIds", artworkIds}}, token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json["counts"];
    }

    std::unique_ptr<documents::testing::TestDatabase> database_;
    std::unique_ptr<CloudProcess> cloud_;
};

TEST_P(LikeCountTest, ConcurrentLikesAreAllCountedAndEachUserOnce) {
    constexpr int users = 8;
    const std::vector<std::string> artworks = {"art-a", "art-b", "art-c"};
    std::vector<Session> sessions;
    for (int n = 0; n < users; ++n)
        sessions.push_back(cloud_->guest());

    // Every user likes every artwork, all at once; the first user sends each
    // like twice, as two devices checking and adding at the same moment can.
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int n = 0; n < users; ++n)
        threads.emplace_back([&, n] {
            for (const std::string& artwork : artworks)
                for (int copy = 0; copy < (n == 0 ? 2 : 1); ++copy)
                    if (like(sessions[std::size_t(n)], artwork).status != 201)
                        ++failures;
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(failures, 0);

    const ordered_json all = countsOf({"art-a", "art-b", "art-c", "art-none"}, sessions[1].idToken);
    EXPECT_EQ(
        all, ordered_json({{"art-a", users}, {"art-b", users}, {"art-c", users}, {"art-none", 0}}));

    // Taking the first user's likes of art-a back (both documents) counts
    // one less.
    const ordered_json query = {{"collection", "likes"},
                                {"where",
                                 {{{"field", "userId"}, {"value", sessions[0].uid}},
                                  {{"field", "artworkId"}, {"value", "art-a"}}}}};
    const ApiReply mine = cloud_->call("POST", "/v1/query", query.dump(), sessions[0].idToken);
    ASSERT_EQ(mine.status, 200) << mine.body;
    ASSERT_EQ(mine.json["documents"].size(), 2u);
    for (const auto& document : mine.json["documents"])
        ASSERT_EQ(cloud_
                      ->call("DELETE", "/v1/documents/likes/" + document["id"].get<std::string>(),
                             "", sessions[0].idToken)
                      .status,
                  204);
    EXPECT_EQ(countsOf({"art-a"}, sessions[0].idToken), ordered_json({{"art-a", users - 1}}));
}

TEST_P(LikeCountTest, AsksForSignedInCallersAndAShortListOfIds) {
    const Session user = cloud_->guest();
    EXPECT_EQ(counts({{"artworkIds", {"art-a"}}}, "").status, 401);
    std::vector<std::string> tooMany(101, "art");
    for (const ordered_json& body :
         {ordered_json::object(), ordered_json{{"artworkIds", ordered_json::array()}},
          ordered_json{{"artworkIds", {"art-a", 7}}}, ordered_json{{"artworkIds", "art-a"}},
          ordered_json{{"artworkIds", tooMany}}}) {
        const ApiReply reply = counts(body, user.idToken);
        EXPECT_EQ(reply.status, 400) << body.dump();
        EXPECT_EQ(reply.errorCode(), "invalid-argument") << body.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LikeCountTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& backend) { return backend.param; });

} // namespace
} // namespace tavelo::cloud::testing
