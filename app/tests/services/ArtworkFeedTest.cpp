/*
 * Checks the document store's artwork feed against a real server: paging, publishing, deletion and
 * malformed documents. SetUp registers one user, grants the admin role and uploads the two
 * pictures that all artworks link to. The tests then write artworks whose ids and create dates
 * come from the same number, and compare fetched pages by those dates alone. Paging depends on a
 * cursor that the store keeps between calls, so the order of the fetches matters.
 */
#include "platform/DataFolder.h"
#include "platform/Picture.h"
#include "support/ServicesFixture.h"

namespace Tavelo::Testing {
namespace {

class ArtworkFeedTest : public ServicesFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning());
        bringUp();
        // Recording has to start before the registration, since the uid is read from the first
        // recorded success.
        recordAuthEvents();
        ASSERT_TRUE(registerUser("Curator", "curator@example.com", "curator secret"));
        uid = registerSuccesses.first().uid;
        // Publishing needs the admin role.
        ASSERT_TRUE(server.command({"admin", "grant", "curator@example.com"}));
        // The server takes only links to the owner's own uploads; every artwork
        // here shows the same two.
        imageUrl = uploaded("images/20261223/art.jpg");
        thumbnailUrl = uploaded("thumbnails/20261223/t_art.jpg");
    }

    QString uploaded(const QString& objectPath) {
        EXPECT_TRUE(DataFolder::writeBytes("upload.jpg", Picture(8, 8, Qt::red).encodeJpeg()));
        // Empty optional means still pending, while an empty string means the upload failed. Both
        // callbacks set it, so a failure ends the wait at once instead of running into its time
        // limit.
        std::optional<QString> link;
        storage->UploadImage(
            DataFolder::filePath("upload.jpg"), objectPath, [&](const QString& url) { link = url; },
            [&](const QString&) { link = QString(); });
        EXPECT_TRUE(waitFor([&] { return link.has_value(); }));
        EXPECT_FALSE(link.value_or(QString()).isEmpty()) << objectPath.toStdString();
        return link.value_or(QString());
    }

    Json artwork(const QString& id, const QString& owner, qint64 createDate, bool publish) const {
        return {{"id", id.toStdString()},
                {"uid", owner.toStdString()},
                {"username", "Curator"},
                {"create_date", createDate},
                {"width", 512},
                {"height", 828},
                {"bucketPath", "20261223"},
                {"imageUrl", imageUrl.toStdString()},
                {"thumbnailUrl", thumbnailUrl.toStdString()},
                {"seed", -1},
                {"promptConfig", "{}"},
                {"publish", publish}};
    }

    void addArtworks(int count, qint64 firstDate, bool publish) {
        // All writes are started before the first is waited for, so they may complete in any
        // order; the feed's order has to come from the create dates.
        std::vector<Task<void>> writes;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("art-%1").arg(firstDate + i);
            writes.push_back(
                documents->AddArtworkToStoreAsync(id, artwork(id, uid, firstDate + i, publish)));
        }
        for (const Task<void>& write : writes)
            ASSERT_TRUE(finish(write));
    }

    // The create dates of one page.
    std::vector<qint64> page(bool mine, int currentPage) {
        // Asks either for the user's own artworks or for the published feed, never both, in pages
        // of 20.
        const auto fetched = documents->FetchArtworkByUid(uid, mine, !mine, currentPage, 20);
        EXPECT_TRUE(finish(fetched));
        EXPECT_FALSE(fetched.isFaulted()) << fetched.error().toStdString();
        std::vector<qint64> dates;
        for (const CloudDocument& document : fetched.result())
            dates.push_back(document.fields["create_date"].get<qint64>());
        return dates;
    }

    // Both ends are included: 1044 down to 1025 gives 20 dates, one full page.
    static std::vector<qint64> newestFirst(qint64 from, qint64 to) {
        std::vector<qint64> dates;
        for (qint64 date = from; date >= to; --date)
            dates.push_back(date);
        return dates;
    }

    QString uid;
    QString imageUrl, thumbnailUrl;
};

TEST_F(ArtworkFeedTest, PublishedFeedPagesThroughFortyFiveArtworks) {
    addArtworks(45, 1000, true);
    addArtworks(3, 2000, false); // newer, but not in the feed

    // The 45 published artworks, dated 1000 to 1044, split into pages of 20, 20 and 5. The three
    // newer ones would lead page 0 if unpublished artworks got in.
    EXPECT_EQ(page(false, 0), newestFirst(1044, 1025));
    EXPECT_EQ(page(false, 1), newestFirst(1024, 1005));
    EXPECT_EQ(page(false, 2), newestFirst(1004, 1000));
    EXPECT_TRUE(page(false, 3).empty());
    // The empty fourth page leaves the cursor on the last artwork delivered, the oldest one.
    ASSERT_TRUE(documents->lastArtwork);
    EXPECT_EQ(documents->lastArtwork->id, "art-1000");

    // The own artworks start over at page 0; a later page without a cursor
    // starts over as well.
    EXPECT_EQ(page(true, 0).front(), 2002);
    documents->lastArtwork.reset();
    // With the cursor still set, this page would go on after the first 20 own artworks (2002 to
    // 2000, then 1044 to 1028) and begin at 1027.
    EXPECT_EQ(page(true, 1).front(), 2002);
}

TEST_F(ArtworkFeedTest, PublishDeletionAndDocumentsThatAreNoArtwork) {
    addArtworks(1, 1000, false);
    ASSERT_TRUE(finish(documents->SetPublishToStoreAsync("art-1000", true)));
    EXPECT_TRUE(
        log.contains(Log::Level::Info, "Successfully set publish for artwork art-1000 to True."));
    EXPECT_EQ(page(false, 0), std::vector<qint64>{1000});

    Json partial = artwork("art-partial", uid, 999, false);
    // One document without a required field makes the whole fetch fault, although art-1000 in the
    // same result is complete. It is unpublished, so the fetch asks for the user's own artworks to
    // reach it.
    partial.erase("seed");
    ASSERT_TRUE(finish(documents->AddArtworkToStoreAsync("art-partial", partial)));
    const auto fetched = documents->FetchArtworkByUid(uid, true, false, 0, 20);
    // A true result here says only that the task ended; whether it failed is asked separately.
    ASSERT_TRUE(finish(fetched));
    EXPECT_TRUE(fetched.isFaulted());

    ASSERT_TRUE(finish(documents->DeleteArtworkFromStoreAsync("art-1000")));
    EXPECT_TRUE(log.contains(Log::Level::Info,
                             "Successfully deleted artwork with ID: art-1000 from the artworks "
                             "collection."));
    // Deleting the same artwork again still lets the task finish, and the failure shows up as the
    // last error in the log.
    ASSERT_TRUE(finish(documents->DeleteArtworkFromStoreAsync("art-1000")));
    EXPECT_TRUE(log.texts(Log::Level::Error)
                    .last()
                    .startsWith("Failed to delete artwork with ID: art-1000. Error: "));
}

} // namespace
} // namespace Tavelo::Testing
