// The grid on the manual clock against the real cloud: pages, placement,
// the show-more button, tabs, the viewer on top, the remembered scroll
// position and lazy thumbnails.

#include "screens/gallery/PopupImageInfo.h"
#include "screens/gallery/UIEditArtworkScreen.h"
#include "support/GalleryFixture.h"

#include <gtest/gtest.h>
#include <map>

namespace Tavelo::Testing {
namespace {

// Checks the grid's geometry, paging, tabs, scroll memory and thumbnail loading through the
// screen's public calls. The tests store numbered artworks, whose ids give the expected
// newest-first order, and ask for pages by button, by scrolling or directly. A page request ends
// later, so waitForPage stands between the request and a look at the cards. Placement is worked
// out a second time from the card heights alone, which keeps the check independent of the screen's
// own layout code.
class GalleryPagingTest : public GalleryFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startUp()); }

    // Lays the cards out again independently: each goes under the column
    // whose bottom is highest (the leftmost of equals). Also checks that the
    // show-more button sits centred under the longest column.
    void expectMasonry(const UIMyArtScreen& screen) {
        // With cards 184 wide the columns start at 16 and at 16 + 184 + 12 = 212, and the whole
        // row takes 16 + 184 + 12 + 184 + 16 = 412.
        const double left = 16, gap = 12, width = UIMyArtScreen::CARD_WIDTH;
        // Positions run downwards as negative numbers, so the highest bottom is the largest value.
        // Both columns start at -16. A card 284 high in the first leaves it at -16 - 284 - 12 =
        // -312, so the next card goes into the second.
        std::vector<double> bottoms(2, -16);
        for (const CardDiscover* card : screen.cards()) {
            const auto column =
                std::size_t(std::max_element(bottoms.begin(), bottoms.end()) - bottoms.begin());
            // Placed in single precision.
            EXPECT_EQ(card->position().x(), left + double(column) * (width + gap)) << card->index;
            EXPECT_NEAR(card->position().y(), bottoms[column], 0.01) << card->index;
            // The gap is taken off here too, so a bottom is the place where the next card, or the
            // show-more button, starts.
            bottoms[column] -= card->height() + gap;
        }
        // Both outer margins are equal.
        EXPECT_EQ(left + 2 * width + gap + left, double(screen.imageHolderWidth));
        EXPECT_EQ(screen.showMorePosition().x(), screen.imageHolderWidth / 2.0);
        EXPECT_NEAR(screen.showMorePosition().y(),
                    *std::min_element(bottoms.begin(), bottoms.end()), 0.01);
        // The scrolled area has to reach past the button, or the button could not be scrolled
        // fully into view.
        EXPECT_GE(screen.holderSize().height(),
                  -screen.showMorePosition().y() + UIMyArtScreen::SHOW_MORE_HEIGHT);
    }

    // Counts down from the newest with two-digit numbers: idsFrom(44, 20) gives art-44 to art-25.
    static QStringList idsFrom(int newest, int count) {
        QStringList ids;
        for (int n = newest; n > newest - count; --n)
            ids.append(QStringLiteral("art-%1").arg(n, 2, 10, QLatin1Char('0')));
        return ids;
    }
};

TEST_F(GalleryPagingTest, FortyFiveArtworksComeAsTwentyTwentyAndFiveThenOnlyANewShowMoreButton) {
    std::vector<Artwork> list = storeArtworks(45);
    // One artwork belongs to another user; its card must have no delete button while the other
    // cards keep theirs.
    list[44].uid = QStringLiteral("someone-else");
    app->setMyArtworkList(list);
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("PopulateImages numColumns=2")));
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 20));
    expectMasonry(*screen);
    for (const CardDiscover* card : screen->cards()) {
        EXPECT_EQ(card->buttonDelete->visible(), card->artwork.id != QStringLiteral("art-44"));
        EXPECT_EQ(card->textLikes->text(), QStringLiteral("0"));
        EXPECT_EQ(card->textDate->text(), QStringLiteral("2026-12-24"));
        EXPECT_EQ(card->textDimension->text(),
                  QStringLiteral("%1x%2").arg(card->artwork.width).arg(card->artwork.height));
        // The picture is scaled to the card's width of 184 and 100 is added for the rest of the
        // card: an artwork of 64x96 gives 184 * 96 / 64 + 100 = 376.
        EXPECT_EQ(card->height(), 184.0 * card->artwork.height / card->artwork.width + 100);
    }

    screen->showMoreButton()->click();
    ASSERT_TRUE(waitForPage(*screen));
    // A new page is added below the earlier ones, so the first twenty are still expected in front.
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 40));
    // Pulling past the bottom asks for the next page too.
    screen->OnScrollValueChanged(-0.05f);
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(cardIds(*screen), idsFrom(44, 45));
    expectMasonry(*screen);
    EXPECT_EQ(screen->cards().size(), 45);

    // A QPointer turns null when its button is destroyed, so a new button that happens to get the
    // old one's address still counts as new.
    QPointer<UIButton> lastButton = screen->showMoreButton();
    screen->ShowMoreRecords();
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(screen->cards().size(), 45);
    ASSERT_NE(screen->showMoreButton(), nullptr);
    EXPECT_NE(screen->showMoreButton(), lastButton.data());
    // Pages count from 0: pages 0 to 2 brought 20, 20 and 5 cards, and page 3 is the empty one. An
    // empty page after full ones must not bring up the empty state.
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("ShowMoreRecords currentPage = 3")));
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("displayArtworkList count=0")));
    EXPECT_FALSE(screen->emptyState->active());
}

TEST_F(GalleryPagingTest, TheLikedTabListsTheLikedOnesAndTheViewerOpensOnTheTappedOneAbove) {
    storeArtworks(12);
    for (const char* id : {"art-01", "art-03", "art-05", "art-08", "art-10"})
        ASSERT_TRUE(waitFor([task = documents->AddLikeToStoreAsync(app->userData->uid, id)] {
            return task.isCompleted();
        }));
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    for (const CardDiscover* card : screen->cards())
        EXPECT_EQ(card->buttonFavOn->visible(),
                  QStringList({"art-01", "art-03", "art-05", "art-08", "art-10"})
                      .contains(card->artwork.id));

    // Scrolls away from the top first, so that the position of 1 after the change of tab shows a
    // real reset.
    screen->OnScrollValueChanged(0.5f);
    screen->inactiveTabs()[1]->click();
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_TRUE(screen->activeTabs()[1]->visible());
    EXPECT_FALSE(screen->activeTabs()[0]->visible());
    EXPECT_FALSE(screen->inactiveTabs()[1]->visible());
    EXPECT_EQ(screen->MainContentScrollView->verticalNormalizedPosition(), 1.0f);
    const QStringList liked{"art-10", "art-08", "art-05", "art-03", "art-01"};
    EXPECT_EQ(cardIds(*screen), liked);

    // A second tap while the viewer loads opens no second one.
    screen->cards()[3]->buttonImage->click();
    screen->cards()[0]->buttonImage->click();
    ASSERT_TRUE(waitFor([&] { return !screen->inputEnabled(); }));
    EXPECT_TRUE(scenes->isLoaded(AppManager::EDIT_ARTWORK_SCREEN));
    // Some more frames give a second viewer, had one been started, the time to appear. Two scenes
    // are the gallery and one viewer.
    engine->runFrames(10);
    EXPECT_EQ(scenes->loadedSceneCount(), 2);
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("OnImageClicked: index=3")));
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("LogSimpleEvent ns_myart_click")));
    QStringList window;
    for (const Artwork& artwork : app->previewArtworkList)
        window.append(artwork.id);
    // The viewer gets the tapped card with two neighbours on either side, wrapping round the end.
    // Card 3 of the five gives places 1, 2, 3, 4 and 0, with the tapped art-03 in the middle at
    // index 2.
    EXPECT_EQ(window, QStringList({"art-08", "art-05", "art-03", "art-01", "art-10"}));
    EXPECT_EQ(app->previewArtworkIndex, 2);

    auto* viewer =
        qobject_cast<UIEditArtworkScreen*>(scenes->controller(AppManager::EDIT_ARTWORK_SCREEN));
    ASSERT_NE(viewer, nullptr);
    viewer->OnBackButton();
    ASSERT_TRUE(waitFor([&] { return !scenes->isLoaded(AppManager::EDIT_ARTWORK_SCREEN); }));
    EXPECT_TRUE(screen->inputEnabled());
    // The gallery stayed loaded beneath the viewer: it is the same screen object, so its cards can
    // still be used below.
    EXPECT_EQ(gallery(), screen);

    screen->cards()[1]->buttonInfo->click();
    auto* info = screen->findChild<PopupImageInfo*>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->promptText->text(), QStringLiteral("a lighthouse at dusk, art-08"));
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("OnInfoClicked: artwork.id=art-08")));
}

TEST_F(GalleryPagingTest, TheScrollPositionComesBackUntilTheNumberOfArtworksChanges) {
    std::vector<Artwork> list = storeArtworks(45);
    const auto leave = [&] {
        // The screen goes at the end of the frame.
        app->LoadScene(AppManager::DISCOVER_SCREEN);
        engine->runFrames(1);
        ASSERT_EQ(gallery(), nullptr);
    };
    // Asks for the gallery at each call, because leaving destroys the screen and a kept pointer
    // would dangle.
    const auto position = [&] {
        return gallery()->MainContentScrollView->verticalNormalizedPosition();
    };

    ASSERT_NE(openGallery(), nullptr);
    EXPECT_EQ(position(), 1.0f);
    gallery()->OnScrollValueChanged(0.25f);
    leave();
    // The offset is stored together with the number of artworks it was taken for, and is used
    // again while that number is still the same.
    EXPECT_EQ(PreferenceStore::instance().getFloat(QStringLiteral("ScrollViewOffset")), 0.25f);
    EXPECT_EQ(PreferenceStore::instance().getInt(QStringLiteral("ScrollViewOffset_artworkCount")),
              45);

    ASSERT_NE(openGallery(), nullptr);
    EXPECT_EQ(position(), 0.25f);
    EXPECT_TRUE(
        log.contains(Log::Level::Info, QStringLiteral("RestoreScrollOffset: savedOffset: 0.25")));
    leave();

    // Now 46 artworks against the stored 45, so the old offset no longer fits the grid and the
    // gallery opens at the top.
    list.push_back(uploadedArtwork(QStringLiteral("art-45"), 45));
    app->setMyArtworkList(list);
    ASSERT_NE(openGallery(), nullptr);
    EXPECT_EQ(position(), 1.0f);
    EXPECT_EQ(gallery()->cards().front()->artwork.id, QStringLiteral("art-45"));
}

TEST_F(GalleryPagingTest, OnlyCardsNearTheScreenLoadAndCardsScrolledAwayLetGo) {
    storeArtworks(45);
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForThumbnails(*screen));
    const double viewport = UIMyArtScreen::DEFAULT_HOLDER_AREA.height();
    const auto shown = [](const CardDiscover* card) {
        return !card->cardImage->texture().isNull();
    };
    // A card should have its picture when it lies within half a viewport above or below the
    // visible part. With a viewport of 800 scrolled to 0, its top may be at most 1200 and its
    // bottom at least -400.
    const auto onOrNear = [&](const CardDiscover* card, double top) {
        const double cardTop = -card->position().y();
        return cardTop <= top + viewport * 1.5 && cardTop + card->height() >= top - viewport * 0.5;
    };
    int loaded = 0;
    for (const CardDiscover* card : screen->cards()) {
        EXPECT_EQ(shown(card), onOrNear(card, 0)) << card->index;
        loaded += shown(card) ? 1 : 0;
    }
    // Guards the comparison above against a first page on which no card, or every card, has
    // loaded.
    EXPECT_GT(loaded, 2);
    EXPECT_LT(loaded, 20);

    screen->ShowMoreRecords();
    // Asked for again without waiting: both requests have to count, giving 20 + 20 + 5 cards.
    screen->ShowMoreRecords();
    ASSERT_TRUE(waitForPage(*screen));
    ASSERT_EQ(screen->cards().size(), 45);
    const double bottom = screen->holderSize().height() - viewport;
    screen->setViewport(bottom, viewport);
    const QList<CardDiscover*> cards = screen->cards();
    // Gathered before any frame runs, so these loads are still under way when the view jumps back.
    QList<CardDiscover*> started;
    std::copy_if(cards.begin(), cards.end(), std::back_inserter(started),
                 [](const CardDiscover* card) { return card->loading(); });
    EXPECT_FALSE(started.isEmpty());
    // Scrolled straight back: the loads just started stop and show nothing
    // (the cards at the top, which gave their pictures back, read them again).
    screen->setViewport(0, viewport);
    EXPECT_TRUE(std::none_of(started.begin(), started.end(),
                             [&](const CardDiscover* card) { return card->loading(); }));
    ASSERT_TRUE(waitForThumbnails(*screen));
    for (const CardDiscover* card : cards)
        EXPECT_EQ(shown(card), onOrNear(card, 0)) << card->index;

    screen->setViewport(bottom, viewport);
    ASSERT_TRUE(waitForThumbnails(*screen));
    for (const CardDiscover* card : cards) {
        EXPECT_EQ(shown(card), onOrNear(card, bottom)) << card->index;
        // Cards that end more than three viewports above the view have to be Far. Nearer ones
        // without a picture are left unchecked, as their state may differ.
        if (-card->position().y() + card->height() < bottom - 3 * viewport) {
            EXPECT_EQ(card->nearness(), CardDiscover::Nearness::Far);
        }
    }
    // The first card is checked by itself, so the test cannot pass because no card met the
    // condition in the loop.
    EXPECT_EQ(cards.front()->nearness(), CardDiscover::Nearness::Far);
}

} // namespace
} // namespace Tavelo::Testing
