// The feed on the manual clock against the real cloud with several users:
// pages on the store's cursor, what is published, the liked tab, the viewer
// on the tapped card and remixing from it, likes seen by My Art, and a page
// that fails to load.

#include "core/UserData.h"
#include "screens/gallery/PopupImageInfo.h"
#include "screens/gallery/UIEditArtworkScreen.h"
#include "screens_discover/FeedFixture.h"

#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

class FeedTest : public FeedFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startFeed()); }

    static QStringList idsFrom(int newest, int count) {
        QStringList ids;
        for (int minute = newest; minute > newest - count; --minute)
            ids.append(artworkId(minute));
        return ids;
    }

    static QStringList ids(const std::vector<Artwork>& list) {
        QStringList out;
        for (const Artwork& artwork : list)
            out.append(artwork.id);
        return out;
    }

    void like(const QString& id) {
        ASSERT_TRUE(waitFor(
            [task = documents->AddLikeToStoreAsync(guest.uid, id)] { return task.isCompleted(); }));
    }

    void showMore(UIDiscoverScreen& screen) {
        screen.ShowMoreRecords();
        ASSERT_TRUE(waitForPage(screen));
    }
};

TEST_F(FeedTest, FortyFivePublishedOfThreeUsersComeAsTwentyTwentyAndFiveWithoutUnpublished) {
    addPublished(45);
    // Newer than all of them, yet never shown: the guest's own among them.
    addArtwork(guest, 50, false);
    addArtwork(ann, 51, false);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 20));
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 40));
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 45));
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 45));
    EXPECT_EQ(ids(screen->artworkList), idsFrom(44, 45));

    for (const CardDiscover* card : screen->cards()) {
        const bool own = card->artwork.uid == guest.uid;
        EXPECT_EQ(card->buttonDelete->visible(), own) << card->artwork.id.toStdString();
        EXPECT_EQ(card->textName->text(), card->artwork.username);
        // The guest's artworks have no picture links: a placeholder instead.
        EXPECT_EQ(card->artwork.thumbnailUrl.isEmpty(), own);
    }
    ASSERT_TRUE(waitForThumbnails(*screen));
    // The top cards are the ones that load their pictures.
    for (const CardDiscover* card : screen->cards()) {
        if (card->index < 4) {
            EXPECT_EQ(card->pictureMissing(), card->artwork.uid == guest.uid) << card->index;
        }
    }
    EXPECT_FALSE(screen->AdminButton->visible());
}

// The server takes an artwork document without picture links; it is a card
// without a picture, and the rest of its page shows as ever.
TEST_F(FeedTest, ADocumentWithoutPictureLinksIsAPlaceholderCardOnAWholePage) {
    addPublished(5);
    addArtwork(ann, 10, true, {QStringLiteral("imageUrl"), QStringLiteral("thumbnailUrl")});
    addArtwork(bob, 11, true, {QStringLiteral("thumbnailUrl")});
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->pageFailed());
    EXPECT_EQ(cardIds(*screen), QStringList({artworkId(11), artworkId(10)}) + idsFrom(4, 5));
    ASSERT_TRUE(waitForThumbnails(*screen));
    for (const CardDiscover* card : screen->cards()) {
        const bool linked = card->index >= 2 && card->artwork.uid != guest.uid;
        EXPECT_EQ(card->pictureMissing(), !linked) << card->artwork.id.toStdString();
    }
}

// The cursor is the last document fetched: an artwork published between two
// pages lands before the first card and moves nothing after it.
TEST_F(FeedTest, AnArtworkPublishedBetweenTwoPagesNeitherRepeatsNorSkipsACard) {
    addPublished(45);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    addArtwork(bob, 59);
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 45));
    // A rebuild starts over with it and the viewer's list follows the cards.
    screen->OnInactiveTab(0);
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(cardIds(*screen), QStringList{artworkId(59)} + idsFrom(44, 19));
    EXPECT_EQ(ids(screen->artworkList), cardIds(*screen));
}

TEST_F(FeedTest, TheLikedTabShowsTheLikedOfEachPageAndTheViewerTakesTheTappedCard) {
    addPublished(45);
    // One liked on the first page, two on the second, none on the third.
    for (const int minute : {40, 22, 9})
        ASSERT_NO_FATAL_FAILURE(like(artworkId(minute)));
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    screen->inactiveTabs()[1]->click();
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(cardIds(*screen), QStringList({artworkId(40)}));
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    EXPECT_EQ(cardIds(*screen), QStringList({artworkId(40), artworkId(22), artworkId(9)}));
    // The last page has nothing liked, yet the store moved on past it.
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    EXPECT_EQ(cardIds(*screen).size(), 3);
    EXPECT_EQ(ids(screen->artworkList), cardIds(*screen));

    // The viewer opens on the tapped liked card, its window taken from the
    // liked cards.
    screen->cards()[1]->buttonImage->click();
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("OnImageClicked: index=1")));
    ASSERT_TRUE(waitFor([&] { return scenes->isLoaded(AppManager::EDIT_ARTWORK_SCREEN); }));
    EXPECT_FALSE(screen->inputEnabled());
    ASSERT_GT(app->previewArtworkList.size(), std::size_t(app->previewArtworkIndex));
    EXPECT_EQ(app->previewArtworkList[std::size_t(app->previewArtworkIndex)].id, artworkId(22));
}

// Remixing: the viewer's regenerate on another user's artwork takes that
// artwork's settings to text-to-image.
TEST_F(FeedTest, RegenerateOnAnotherUsersArtworkStartsTextToImageWithItsSettings) {
    addPublished(6);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    const CardDiscover* card = screen->cards()[2];
    ASSERT_EQ(card->artwork.uid, ann.uid);
    card->buttonImage->click();
    ASSERT_TRUE(waitFor([&] { return !screen->inputEnabled(); }));
    auto* viewer =
        qobject_cast<UIEditArtworkScreen*>(scenes->controller(AppManager::EDIT_ARTWORK_SCREEN));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(app->previewArtworkList[std::size_t(app->previewArtworkIndex)].id, artworkId(3));
    viewer->buttonRegenerate->click();
    ASSERT_TRUE(waitFor([&] { return scenes->isLoaded(AppManager::GENERATE_SCREEN_TXT2IMG); }));
    EXPECT_EQ(app->getPromptConfig(RequestType::TXT2IMG)->positive_prompt,
              QStringLiteral("a harbour in fog, ") + artworkId(3));
    EXPECT_EQ(app->state(), AppManager::State::INPUT_PROMPT);
}

// The information dialog opens with the name the artwork was saved with and
// then shows its author's current name: a guest as "Guest", an author
// without a user document by the saved name.
TEST_F(FeedTest, TheInformationDialogNamesTheAuthorWithoutWaitingForTheServer) {
    call("PUT", QStringLiteral("/v1/documents/users/") + ann.uid,
         R"({"fields":{"username":"Ann Lee","loginProvider":"EMAIL","email":"ann@example.test"}})",
         ann.token, 200);
    call("PUT", QStringLiteral("/v1/documents/users/") + bob.uid,
         QByteArray(R"({"fields":{"loginProvider":"GUEST","username":")") + bob.uid.toUtf8() +
             R"("}})",
         bob.token, 200);
    addArtwork(ann, 0);
    addArtwork(bob, 1);
    addArtwork(admin, 2);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    struct Case {
        int card;
        QString saved;
        QString current;
    };
    for (const Case& row :
         {Case{2, "ann", "Ann Lee"}, Case{1, "bob", "Guest"}, Case{0, "curator", "curator"}}) {
        CardDiscover* card = screen->cards()[row.card];
        card->buttonInfo->click();
        const QPointer<PopupImageInfo> dialog = screen->findChild<PopupImageInfo*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->authorText->text(), row.saved);
        EXPECT_TRUE(waitFor([&] { return dialog->authorText->text() == row.current; }))
            << row.saved.toStdString() << " shows " << dialog->authorText->text().toStdString();
        dialog->OnClosePopup();
        ASSERT_TRUE(waitFor([&] { return dialog.isNull(); }));
    }
}

// A like given in the feed is the server's: its count moves, and My Art's
// liked tab shows it at its next rebuild.
TEST_F(FeedTest, ALikeWrittenInTheFeedMovesItsCountAndShowsInMyArt) {
    addPublished(3);
    ASSERT_NO_FATAL_FAILURE(likeAsAnotherUser(artworkId(2)));
    std::vector<Artwork> own{uploadedArtwork(artworkId(2), 2)};
    app->setMyArtworkList(own);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitFor([&] { return likeCountsShown(*screen); }));
    CardDiscover* card = screen->cards()[0];
    ASSERT_EQ(card->artwork.id, artworkId(2));
    EXPECT_EQ(card->textLikes->text(), QStringLiteral("1"));
    card->buttonFavOff->click();
    ASSERT_TRUE(waitFor([&] { return card->textLikes->text() == QStringLiteral("2"); }));

    UIMyArtScreen* myArt = openGallery();
    ASSERT_NE(myArt, nullptr);
    myArt->inactiveTabs()[1]->click();
    ASSERT_TRUE(waitForPage(*myArt));
    EXPECT_EQ(cardIds(*myArt), QStringList({artworkId(2)}));
}

// A page that cannot be fetched keeps the cards on screen and offers to try
// again; the same page then comes.
TEST_F(FeedTest, AFailedPageKeepsTheCardsAndRetriesInPlace) {
    addPublished(45);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    cloud->stop();
    ASSERT_NO_FATAL_FAILURE(showMore(*screen));
    EXPECT_TRUE(screen->pageFailed());
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 20));
    ASSERT_NE(screen->showMoreButton(), nullptr);
    EXPECT_EQ(screen->showMoreButton()->text(), UIDiscoverScreen::RETRY_TEXT);
    EXPECT_FALSE(screen->emptyState->active());

    ASSERT_NO_FATAL_FAILURE(restartCloud());
    screen->showMoreButton()->click();
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_FALSE(screen->pageFailed());
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 40));
    EXPECT_EQ(screen->showMoreButton()->text(), QStringLiteral("Show more"));
}

TEST_F(FeedTest, AFailedFirstPageShowsARetryInsteadOfTheEmptyFeed) {
    addPublished(3);
    cloud->stop();
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->cards().isEmpty());
    EXPECT_FALSE(screen->emptyState->active());
    ASSERT_NE(screen->showMoreButton(), nullptr);
    EXPECT_EQ(screen->showMoreButton()->text(), UIDiscoverScreen::RETRY_TEXT);
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    screen->showMoreButton()->click();
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(cardIds(*screen), idsFrom(2, 3));
}

} // namespace
} // namespace Tavelo::Testing
