/*
 * Exercises user documents, likes and the publish flag in the cloud document store, with a guest
 * signed in. The manager's calls return tasks: finish() waits for one, and only then are result()
 * and isFaulted() read. Reads and writes differ on an unreachable store, where a read faults its
 * task and a write does not.
 */
#include "platform/cloud/CloudTask.h"
#include "support/ServicesFixture.h"

namespace Tavelo::Testing {
namespace {

class DocumentStoreManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning());
        bringUp();
        recordAuthEvents();
        ASSERT_TRUE(signInAsGuest());
        uid = loginSuccesses.first().uid;
    }

    // Reads the list anew and counts the entries, so a like stored twice would give 2. EXPECT is
    // used because gtest's fatal assertions need a function that returns void.
    int likeCount(const QString& artworkId) {
        const auto liked = documents->GetLikedArtworksForUserAsync(uid);
        EXPECT_TRUE(finish(liked));
        return static_cast<int>(liked.result().count(artworkId));
    }

    QString uid;
};

TEST_F(DocumentStoreManagerTest, UserDocumentIsWrittenAndFound) {
    // Signing in as a guest does not write the user document. Its absence is a normal answer of
    // false, not a fault.
    const auto before = documents->UserExistsAsync(uid);
    ASSERT_TRUE(finish(before));
    EXPECT_FALSE(before.isFaulted());
    EXPECT_FALSE(before.result());

    ASSERT_TRUE(finish(documents->AddUserToStoreAsync(loginSuccesses.first())));
    EXPECT_TRUE(
        log.contains(Log::Level::Info, "Added data to the document in the users collection."));
    const auto after = documents->UserExistsAsync(uid);
    ASSERT_TRUE(finish(after));
    EXPECT_TRUE(after.result());

    // Reads the document through the platform and not through the manager, to see the fields as
    // they are stored.
    const auto read = cloudTask<std::optional<CloudDocument>>(
        [&](auto done) { platform->documents().get("users", uid, std::move(done)); });
    ASSERT_TRUE(finish(read));
    // There are two layers: ok() says that the read succeeded, and the optional inside says
    // whether a document was there.
    ASSERT_TRUE(read.result().ok() && read.result().value());
    // The provider is stored by name here, while the last-login record keeps a number. A null
    // profile URL becomes JSON null, but a blank e-mail stays an empty string.
    EXPECT_EQ(dumpJson(read.result().value()->fields),
              R"({"username":")" + uid.toStdString() +
                  R"(","loginProvider":"GUEST","email":"","profileUrl":null})");
}

TEST_F(DocumentStoreManagerTest, LikesAreAddedOnceListedAndDeleted) {
    ASSERT_TRUE(finish(documents->AddLikeToStoreAsync(uid, "art-1")));
    ASSERT_TRUE(finish(documents->AddLikeToStoreAsync(uid, "art-1")));
    ASSERT_TRUE(finish(documents->AddLikeToStoreAsync(uid, "art-2")));
    EXPECT_EQ(log.texts(Log::Level::Warning),
              QStringList{"A like for user " + uid + " on artwork art-1 already exists."});
    // Three calls give two events, one for each artwork: the repeated like is not reported as a
    // new one.
    EXPECT_EQ(log.texts(Log::Level::Info).count("LogSimpleEvent ns_artwork_fav"), 2);
    EXPECT_EQ(likeCount("art-1"), 1);
    EXPECT_TRUE(log.contains(Log::Level::Info,
                             "artworkId = art-2 for user " + uid + " in likes collection."));

    ASSERT_TRUE(finish(documents->DeleteLikeFromStoreAsync(uid, "art-1")));
    EXPECT_EQ(likeCount("art-1"), 0);
    EXPECT_EQ(likeCount("art-2"), 1);
    // The warning about the repeated like is still in the log and would break the exact comparison
    // below.
    log.clear();
    ASSERT_TRUE(finish(documents->DeleteLikeFromStoreAsync(uid, "art-1")));
    EXPECT_EQ(log.texts(Log::Level::Warning),
              QStringList{"No like found for user " + uid + " on artwork art-1."});
}

TEST_F(DocumentStoreManagerTest, PublishOnAMissingArtworkOnlyWarns) {
    // The task still finishes when there is no such artwork; the log line is the only sign.
    ASSERT_TRUE(finish(documents->SetPublishToStoreAsync("no-such-artwork", true)));
    EXPECT_EQ(log.texts(Log::Level::Warning),
              QStringList{"No artwork with id no-such-artwork exists."});
}

TEST_F(DocumentStoreManagerTest, ReadsFailTheirTaskWritesOnlyLogWhenTheStoreIsUnreachable) {
    tearDownModules();
    bringUp(CloudServer::unreachableUrl());
    const auto exists = documents->UserExistsAsync("someone");
    ASSERT_TRUE(finish(exists));
    EXPECT_TRUE(exists.isFaulted());
    const auto liked = documents->GetLikedArtworksForUserAsync("someone");
    ASSERT_TRUE(finish(liked));
    EXPECT_TRUE(liked.isFaulted());

    const auto write = documents->AddUserToStoreAsync(
        UserData("someone", LOGIN_PROVIDER::GUEST, "someone", "", QString()));
    ASSERT_TRUE(finish(write));
    // A write ends without a fault even when the store cannot be reached, so a caller cannot learn
    // from the task whether the data arrived.
    EXPECT_FALSE(write.isFaulted());
    EXPECT_TRUE(
        log.contains(Log::Level::Info, "Added data to the document in the users collection."));
}

} // namespace
} // namespace Tavelo::Testing
