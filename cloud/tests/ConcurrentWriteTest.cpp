// Writers that race on one document or object, on both backends: exactly one
// creator wins, nobody's acknowledged write is replaced by a write decided
// before it, and a link serves only its owner's bytes.

#include "TwoUsersTest.h"

#include <gtest/gtest.h>
#include <latch>
#include <thread>

using nlohmann::ordered_json;
using tavelo::cloud::testing::ApiReply;
using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::Session;
using tavelo::cloud::testing::targetOf;
using tavelo::documents::testing::numbered;

namespace {

// A race may not show in a single attempt, so the creation tests repeat it, with a new target per
// round.
constexpr int rounds = 40;

// Holds a pointer to the session, not a copy, so the session must outlive the call to atOnce().
struct Request {
    const Session* who;
    std::string method, target, body;
};

// Sends every request at the same moment, each from its own thread.
std::vector<ApiReply> atOnce(const CloudProcess& cloud, const std::vector<Request>& requests) {
    // Sized up front so each thread writes only its own element. No lock is needed, the vector
    // never reallocates under the threads, and replies[i] answers requests[i].
    std::vector<ApiReply> replies(requests.size());
    std::latch start(std::ptrdiff_t(requests.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i)
        threads.emplace_back([&, i] {
            // Every thread waits here until the last one has arrived, which makes the requests
            // overlap far more than starting them in a plain loop would.
            start.arrive_and_wait();
            const auto& r = requests[i];
            replies[i] = cloud.call(r.method, r.target, r.body, r.who->idToken);
        });
    // Joining before the return matters: the threads refer to local variables of this function.
    for (auto& thread : threads)
        thread.join();
    return replies;
}

// The one reply of two that is 200; the other must be a refusal of the race.
std::size_t winnerOf(const std::vector<ApiReply>& replies, const std::string& what) {
    // With no winner the index stays 0, so callers can still use it; the failed count below is
    // what reports that case.
    std::size_t winners = 0, winner = 0;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (replies[i].status == 200) {
            ++winners;
            winner = i;
        } else {
            EXPECT_TRUE((replies[i].status == 409 && replies[i].errorCode() == "already-exists") ||
                        (replies[i].status == 403 && replies[i].errorCode() == "permission-denied"))
                << what << ": " << replies[i].status << " " << replies[i].body;
        }
    }
    EXPECT_EQ(winners, 1u) << what;
    return winner;
}

class ConcurrentWriteTest : public tavelo::cloud::testing::TwoUsersTest {};

ordered_json artwork(const std::string& uid, int round) {
    return {{"fields", {{"uid", uid}, {"create_date", round}, {"publish", false}}}};
}

} // namespace

MUREVA_BACKEND_SUITE(ConcurrentWriteTest);

TEST_P(ConcurrentWriteTest, ExactlyOneOfTwoCreatorsOwnsANewDocument) {
    // Same order as the requests below, so the winner's index picks the user as well as the reply.
    const Session* users[] = {&alice, &bob};
    for (int round = 0; round < rounds; ++round) {
        const std::string target = numbered("/v1/documents/artworks/race-", round);
        auto replies = atOnce(cloud, {{&alice, "PUT", target, artwork(alice.uid, round).dump()},
                                      {&bob, "PUT", target, artwork(bob.uid, round).dump()}});
        const std::size_t winner = winnerOf(replies, target);
        // The stored uid must match the reply that said 200. If the loser's write had replaced the
        // winner's after both were answered, this is where it would show.
        auto stored = cloud.call("GET", target, "", users[winner]->idToken);
        ASSERT_EQ(stored.status, 200) << target;
        EXPECT_EQ(stored.json["fields"]["uid"], users[winner]->uid) << target;
    }
}

TEST_P(ConcurrentWriteTest, ExactlyOneOfTwoUploadersOwnsANewObject) {
    const Session* users[] = {&alice, &bob};
    for (int round = 0; round < rounds; ++round) {
        const std::string target = numbered("/v1/storage/objects/images/race/", round) + ".png";
        // The two uploads differ in content, so the downloaded bytes tell whose upload the link
        // serves.
        const std::string bytes[] = {numbered("alice's bytes ", round),
                                     numbered("bob's bytes ", round)};
        auto replies =
            atOnce(cloud, {{&alice, "PUT", target, bytes[0]}, {&bob, "PUT", target, bytes[1]}});
        const std::size_t winner = winnerOf(replies, target);
        auto download = cloud.call("GET", targetOf(replies[winner].json["downloadUrl"]));
        EXPECT_EQ(download.status, 200) << target;
        EXPECT_EQ(download.body, bytes[winner]) << target;
        EXPECT_EQ(cloud.call("GET", target, "", users[winner]->idToken).status, 200);
        // With two users, 1 - winner is the other one: index 0 gives 1 and index 1 gives 0. The
        // loser must be kept out of the object, not just have lost the upload.
        EXPECT_EQ(cloud.call("GET", target, "", users[1 - winner]->idToken).status, 403);
    }
}

// Replacements by the owner while the link is read: every read is whole and
// one of the uploads, and the last acknowledged upload is what stays.
TEST_P(ConcurrentWriteTest, ReplacedObjectsServeOneWholeUploadAtATime) {
    const std::string target = "/v1/storage/objects/images/busy.png";
    auto first = cloud.call("PUT", target, "version 0", alice.idToken);
    ASSERT_EQ(first.status, 200);
    const std::string link = targetOf(first.json["downloadUrl"]);
    std::vector<Request> uploads;
    for (int i = 1; i <= 6; ++i)
        uploads.push_back({&alice, "PUT", target, numbered("version ", i)});
    for (int wave = 0; wave < 5; ++wave) {
        // Shared between this thread and the reader, hence atomic. It is cleared only after all
        // six uploads are answered, so the reads span the whole wave.
        std::atomic<bool> writing = true;
        std::vector<ApiReply> reads;
        std::thread reader([&] {
            while (writing)
                reads.push_back(cloud.call("GET", link));
        });
        auto replies = atOnce(cloud, uploads);
        writing = false;
        reader.join();
        for (const auto& reply : replies) {
            EXPECT_EQ(reply.status, 200) << reply.body;
            // Replacing an object keeps its link, which is why the reader can go on using the one
            // from the first upload.
            EXPECT_EQ(reply.json["downloadUrl"], first.json["downloadUrl"]);
        }
        for (const auto& read : reads) {
            EXPECT_EQ(read.status, 200);
            // A gap between the old and the new bytes would show as another status or as a body
            // without this prefix.
            EXPECT_TRUE(read.body.starts_with("version ")) << read.body;
        }
    }
    // The order within a wave is open, so the final content is checked with one more upload sent
    // alone: 1 to 6 were used by the waves, 7 is new.
    const std::string last = numbered("version ", 7);
    ASSERT_EQ(cloud.call("PUT", target, last, alice.idToken).status, 200);
    EXPECT_EQ(cloud.call("GET", link).body, last);
    // One file per object: the replaced uploads' bytes are gone from disk.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cloud.dataDir() / "objects"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// Concurrent updates of one document by its owner: none is lost.
TEST_P(ConcurrentWriteTest, ConcurrentUpdatesAllLand) {
    const std::string target = "/v1/documents/users/" + alice.uid;
    ASSERT_EQ(cloud.call("PUT", target, R"({"fields":{"username":"a"}})", alice.idToken).status,
              200);
    std::vector<Request> patches;
    // Each patch sets a field of its own, f0 to f7. If two updates read the same old document and
    // both wrote it back, one field would be missing and read as -1 below.
    for (int i = 0; i < 8; ++i)
        patches.push_back(
            {&alice, "PATCH", target, ordered_json{{"fields", {{numbered("f", i), i}}}}.dump()});
    for (const auto& reply : atOnce(cloud, patches))
        EXPECT_EQ(reply.status, 200) << reply.body;
    auto stored = cloud.call("GET", target, "", alice.idToken).json["fields"];
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored.value(numbered("f", i), -1), i) << stored.dump();
}
