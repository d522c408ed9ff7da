// An artwork whose uploads fail is kept with its local addresses and
// uploaded later: at the next sign-in, and on the retry timer.

#include "platform/Dates.h"
#include "platform/Guid.h"
#include "support/PipelineFixture.h"

#include <QDir>

namespace Tavelo::Testing {
namespace {

class UploadRetryTest : public PipelineFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startServers(false));
        ASSERT_NO_FATAL_FAILURE(bringUp());
    }

    // Adds an artwork from freshly written job files while the cloud is down.
    QString addWhileOffline() {
        const QString image = QDir(DataFolder::path()).filePath(QStringLiteral("image_1.jpg"));
        const QString thumbnail =
            QDir(DataFolder::path()).filePath(QStringLiteral("thumbnail_1.jpg"));
        EXPECT_TRUE(DataFolder::writeBytes(image, Picture(64, 96, Qt::darkCyan).encodePng()));
        EXPECT_TRUE(DataFolder::writeBytes(thumbnail, Picture(64, 96, Qt::cyan).encodeJpeg(50)));
        const QString id = newGuid();
        store->AddMyArtwork(id, QStringLiteral("file://") + image,
                            QStringLiteral("file://") + thumbnail, 64, 96, 7,
                            *app->getPromptConfig(RequestType::TXT2IMG), false);
        EXPECT_TRUE(waitForUploads());
        return id;
    }

    bool uploaded(const QString& id) {
        for (const auto& artwork : store->myArtworkList())
            if (artwork.id == id)
                return artwork.imageUrl.startsWith(QLatin1String("http")) &&
                       artwork.thumbnailUrl.startsWith(QLatin1String("http"));
        return false;
    }

    int documentCount() {
        auto task = documents->FetchArtworkByUid(app->userData->uid, true, false, 0, 20);
        EXPECT_TRUE(waitFor([task] { return task.isCompleted(); }));
        return int(task.result().size());
    }
};

TEST_F(UploadRetryTest, KeptWithLocalAddressesThenUploadedAtSignInAndOnTheTimer) {
    cloud->kill();
    const QString first = addWhileOffline();
    auto kept = store->myArtworkList();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, first);
    EXPECT_EQ(kept[0].imageUrl, QStringLiteral("file://") + DataFolder::path() + u'/' + first +
                                    QStringLiteral(".jpg"));
    EXPECT_TRUE(kept[0].bucketPath.isEmpty());
    EXPECT_TRUE(kept[0].isSaved());

    // The next start: the user is signed in again.
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    AuthManager::onSignedIn.raise(*app->userData);
    ASSERT_TRUE(waitFor([&] { return uploaded(first); }));
    EXPECT_EQ(store->myArtworkList()[0].bucketPath,
              Dates::format(Dates::now(), QStringLiteral("yyyyMMdd")));
    EXPECT_TRUE(waitFor([&] { return documentCount() == 1; }));

    // The network drops and comes back while the app runs.
    cloud->kill();
    const QString second = addWhileOffline();
    EXPECT_FALSE(uploaded(second));
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    engine->advance(ArtworkStore::RETRY_SECONDS);
    ASSERT_TRUE(waitFor([&] { return uploaded(second); }));
    EXPECT_EQ(store->myArtworkList().size(), 2u);
    EXPECT_TRUE(waitFor([&] { return documentCount() == 2; }));
}

TEST_F(UploadRetryTest, AnArtworkDeletedWhileItsRetryRunsIsNotBroughtBack) {
    cloud->kill();
    addWhileOffline();
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    AuthManager::onSignedIn.raise(*app->userData);
    engine->runFrames(1);
    ASSERT_EQ(store->uploadsUnderWay(), 1);
    // The gallery deletes it before the uploads end.
    store->setMyArtworkList({});
    ASSERT_TRUE(waitForUploads());
    EXPECT_TRUE(store->myArtworkList().empty());
    EXPECT_EQ(documentCount(), 0);
}

} // namespace
} // namespace Tavelo::Testing
