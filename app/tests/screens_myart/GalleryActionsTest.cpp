// What a card's buttons do against the real cloud: deletion from every
// place that keeps the artwork (and its failure while offline), like counts
// that follow the heart, artworks waiting for their uploads, and pictures or
// likes that cannot be read.

#include "core/UserData.h"
#include "support/GalleryFixture.h"
#include "ui/PopupConfirm.h"

#include <QFile>
#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

// Stores artworks, works a card's own buttons or stops the cloud, and then compares what the cards
// show with the app's artwork list, the local files and the server. Replies arrive some time after
// a click, so results that depend on the server are polled with waitFor before anything built on
// them is read. The moment at which the cloud is killed decides what a test exercises: before an
// artwork is stored it is the upload that fails, after the gallery has opened it is the deletion.
class GalleryActionsTest : public GalleryFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startUp()); }

    // Gives null when no card on the pages shown so far holds the id, so the result may be used
    // unchecked just where the artwork is known to be on show.
    static CardDiscover* cardOf(const UIMyArtScreen& screen, const QString& id) {
        for (CardDiscover* card : screen.cards())
            if (card->artwork.id == id)
                return card;
        return nullptr;
    }
    static QString localFile(const QString& name) { return DataFolder::path() + u'/' + name; }

    // Taps the card's delete button and confirms the question.
    void deleteThroughQuestion(UIMyArtScreen& screen, CardDiscover& card) {
        const QString id = card.artwork.id;
        card.buttonDelete->click();
        // The popup is looked up below the screen, so it has to be a descendant of it; findChild
        // gives the first one found.
        auto* question = screen.findChild<PopupConfirm*>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->titleText->text(), QStringLiteral("Delete Artwork"));
        EXPECT_EQ(question->messageText->text(),
                  QStringLiteral("Delete this artwork id = ") + id + QStringLiteral(" ?"));
        // Confirming just starts the deletion. Callers must wait for its outcome before they look
        // at cards, lists or files.
        question->OnConfirm();
    }
};

TEST_F(GalleryActionsTest, DeletingRemovesTheCloudFilesTheDocumentTheLocalFilesAndTheEntry) {
    // Two artworks, so that removing the chosen one can be told from emptying the gallery.
    const QString gone = addThroughStore(64, 96);
    const QString kept = addThroughStore(96, 64);
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    CardDiscover* card = cardOf(*screen, gone);
    ASSERT_NE(card, nullptr);
    // A copy, because the card goes away with the deletion while both addresses are still needed
    // at the end.
    const Artwork artwork = card->artwork;
    // Shows that the upload is finished and the picture can be fetched. Without this the check
    // that it is gone would pass for a file that was never there.
    ASSERT_TRUE(artwork.imageUrl.startsWith(QStringLiteral("http")));
    ASSERT_TRUE(opens(artwork.imageUrl));

    ASSERT_NO_FATAL_FAILURE(deleteThroughQuestion(*screen, *card));
    ASSERT_TRUE(waitFor([&] { return cardIds(*screen) == QStringList{kept}; }));
    EXPECT_EQ(app->myArtworkList()[0].id, kept);
    EXPECT_FALSE(QFile::exists(localFile(gone + QStringLiteral(".jpg"))));
    EXPECT_FALSE(QFile::exists(localFile(QStringLiteral("t_") + gone + QStringLiteral(".jpg"))));
    EXPECT_TRUE(QFile::exists(localFile(kept + QStringLiteral(".jpg"))));
    EXPECT_TRUE(
        log.contains(Log::Level::Info, QStringLiteral("OnImageDeleted: artwork.id=") + gone));

    // Asks the server itself, since the app's own list could be right while the document is still
    // stored.
    const auto mine = documents->FetchArtworkByUid(app->userData->uid, true, false, 0, 20);
    ASSERT_TRUE(waitFor([&] { return mine.isCompleted(); }));
    ASSERT_EQ(mine.result().size(), 1u);
    EXPECT_EQ(mine.result()[0].id, kept);
    // The storage deletions are not waited for by the gallery.
    bool filesGone = false;
    // Up to 50 tries, ending at the first one where neither address opens. The thumbnail is tried
    // once the picture is gone.
    for (int attempt = 0; attempt < 50 && !filesGone; ++attempt)
        filesGone = !opens(artwork.imageUrl) && !opens(artwork.thumbnailUrl);
    EXPECT_TRUE(filesGone);
}

TEST_F(GalleryActionsTest, DeletingWhileOfflineSaysItFailedAndKeepsTheArtwork) {
    storeArtworks(3);
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    // Killed after the gallery has opened, so the cards are there and it is the deletion that
    // meets a dead server. The newest artwork comes first, so cards()[0] is art-02, the one whose
    // files are checked below.
    cloud->kill();
    ASSERT_NO_FATAL_FAILURE(deleteThroughQuestion(*screen, *screen->cards()[0]));
    ASSERT_TRUE(waitFor([&] { return notificationTitles(*screen).contains("Delete Failed"); }));
    // Nothing local may be removed before the cloud has agreed; otherwise the artwork would vanish
    // here although its deletion failed.
    EXPECT_EQ(app->myArtworkList().size(), 3u);
    EXPECT_EQ(screen->cards().size(), 3);
    EXPECT_TRUE(QFile::exists(localFile(QStringLiteral("art-02.jpg"))));
    EXPECT_TRUE(QFile::exists(localFile(QStringLiteral("t_art-02.jpg"))));
}

TEST_F(GalleryActionsTest, LikeCountsAreTheServersAndFollowTheHeart) {
    storeArtworks(2);
    // Three likes by others and none by the signed-in user: the count starts at 3 with the heart
    // off, goes to 4 when the heart is tapped and back to 3 when it is tapped again.
    for (int user = 0; user < 3; ++user)
        ASSERT_NO_FATAL_FAILURE(likeAsAnotherUser(QStringLiteral("art-01")));
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    CardDiscover* liked = cardOf(*screen, QStringLiteral("art-01"));
    CardDiscover* plain = cardOf(*screen, QStringLiteral("art-00"));
    EXPECT_EQ(liked->textLikes->text(), QStringLiteral("3"));
    EXPECT_EQ(plain->textLikes->text(), QStringLiteral("0"));

    liked->buttonFavOff->click();
    // Read without waiting: the heart has to turn within the click, while the count may follow
    // later.
    EXPECT_TRUE(liked->buttonFavOn->visible());
    ASSERT_TRUE(waitFor([&] { return liked->textLikes->text() == QStringLiteral("4"); }));
    liked->buttonFavOn->click();
    ASSERT_TRUE(waitFor([&] { return liked->textLikes->text() == QStringLiteral("3"); }));
    EXPECT_TRUE(liked->buttonFavOff->visible());
}

TEST_F(GalleryActionsTest, AnArtworkWaitingForItsUploadsShowsItsOwnPictureAndAMarkUntilUploaded) {
    // The cloud has to be down before the artwork is stored, or its uploads could finish before
    // the card is looked at.
    cloud->kill();
    const QString id = addThroughStore(64, 96);
    UIMyArtScreen* screen = openGallery(false);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(cardIds(*screen), QStringList{id});
    CardDiscover* card = screen->cards()[0];
    ASSERT_TRUE(waitForThumbnails(*screen));
    EXPECT_TRUE(card->waitingUpload());
    EXPECT_FALSE(card->cardImage->texture().isNull());

    ASSERT_NO_FATAL_FAILURE(restartCloud());
    // Uploads that failed are started again by this call, which has to come after the restart to
    // find a server.
    store->retryPendingUploads(app->userData->uid);
    ASSERT_TRUE(waitForUploads());
    // The same card pointer is used before and after the upload, so the gallery has to update the
    // card in place rather than build a new one.
    ASSERT_TRUE(waitFor([&] { return !card->waitingUpload(); }));
    EXPECT_TRUE(card->artwork.imageUrl.startsWith(QStringLiteral("http")));
    EXPECT_FALSE(card->cardImage->texture().isNull());
    EXPECT_TRUE(waitFor([&] { return card->likeCount() == 0; }));
}

TEST_F(GalleryActionsTest, TheNextSignInRetriesPendingUploadsAfterALoginScreenTookTheEventsOver) {
    cloud->kill();
    const QString id = addThroughStore(64, 96);
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    // What every login screen does before it listens for its own sign-in.
    AuthManager::ClearAllListener();
    // No retryPendingUploads here, unlike the test above: the sign-in by itself has to get the
    // upload going, even with the listeners cleared.
    auth->OnAutoLoginLastSession();
    ASSERT_TRUE(waitFor([&] {
        const auto list = app->myArtworkList();
        // One entry with a web address means that the waiting artwork was updated and not added a
        // second time.
        return list.size() == 1 && list[0].imageUrl.startsWith(QStringLiteral("http"));
    }));
    EXPECT_EQ(app->myArtworkList()[0].id, id);
}

TEST_F(GalleryActionsTest, GonePicturesShowAPlaceholderAndUnreadableLikesLeaveAllArtworksShown) {
    std::vector<Artwork> list = storeArtworks(3);
    // One still waiting for its uploads, one uploaded, both without their
    // thumbnail file.
    list[2].thumbnailUrl = QStringLiteral("file://") + localFile(QStringLiteral("t_art-02.jpg"));
    // The vector is the test's own copy, so the changed address counts once the list is handed
    // back.
    app->setMyArtworkList(list);
    // art-00 keeps its thumbnail file and serves as the comparison: it must not show the
    // placeholder.
    for (const char* name : {"t_art-02.jpg", "t_art-01.jpg"})
        ASSERT_TRUE(QFile::remove(localFile(QString::fromLatin1(name))));
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForThumbnails(*screen));
    EXPECT_TRUE(cardOf(*screen, QStringLiteral("art-02"))->pictureMissing());
    EXPECT_TRUE(cardOf(*screen, QStringLiteral("art-02"))->waitingUpload());
    EXPECT_TRUE(cardOf(*screen, QStringLiteral("art-01"))->pictureMissing());
    EXPECT_FALSE(cardOf(*screen, QStringLiteral("art-00"))->pictureMissing());

    cloud->kill();
    // Leaves the gallery so that it opens anew and has to ask for the likes while the cloud is
    // down.
    app->LoadScene(AppManager::DISCOVER_SCREEN);
    screen = openGallery(false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(cardIds(*screen), QStringList({"art-02", "art-01", "art-00"}));
    EXPECT_NE(screen->showMoreButton(), nullptr);
    // With no answer about likes the hearts show as off, and the artworks still come from the
    // app's own list.
    for (const CardDiscover* card : screen->cards())
        EXPECT_TRUE(card->buttonFavOff->visible());

    screen->OnInactiveTab(int(UIMyArtScreen::Tab::LIKE));
    ASSERT_TRUE(waitForPage(*screen));
    // The liked tab has nothing to list without the server. It must end its page, offer no further
    // one and say that loading failed, not that there are no likes.
    EXPECT_TRUE(screen->cards().isEmpty());
    EXPECT_EQ(screen->showMoreButton(), nullptr);
    EXPECT_TRUE(screen->emptyState->active());
    EXPECT_EQ(screen->textEmptyTitle->text(), QStringLiteral("Your likes could not be loaded"));
}

} // namespace
} // namespace Tavelo::Testing
