// The feed with its layout in the app's window: no QML problem, cut text or
// small touch target with nothing published, with many users' artworks (the
// guest's without pictures) and on the liked tab. With MUREVA_SCREENSHOT_DIR
// set each state is also saved as a PNG there (run under xvfb-run with
// QT_QPA_PLATFORM=xcb to see the full style).

#include "community/discover/UIDiscoverScreenAdminOnly.h"
#include "screens_discover/FeedFixture.h"
#include "support/AppWindow.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

class RenderTest : public FeedFixture {
protected:
    void look(const QString& name) { problems += appWindow.look(name, log); }

    AppWindow appWindow{*engine, scenes};
    QStringList problems;
};

TEST_F(RenderTest, EmptyManyUsersAndLiked) {
    ASSERT_NO_FATAL_FAILURE(startFeed());
    ASSERT_NE(appWindow.window(), nullptr);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->emptyState->active());
    look(QStringLiteral("discover-empty"));

    addPublished(24);
    ASSERT_TRUE(waitFor([task = documents->AddLikeToStoreAsync(guest.uid, artworkId(22))] {
        return task.isCompleted();
    }));
    ASSERT_NO_FATAL_FAILURE(likeAsAnotherUser(artworkId(22)));
    screen = openFeed();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForThumbnails(*screen));
    look(QStringLiteral("discover-many"));

    screen->inactiveTabs()[1]->click();
    ASSERT_TRUE(waitForPage(*screen));
    ASSERT_TRUE(waitForThumbnails(*screen));
    look(QStringLiteral("discover-liked"));

    EXPECT_EQ(problems.join(u'\n').toStdString(), "");
}

// The author in the information dialog, and the curation screen with a
// selected card, both marks and an import's report.
TEST_F(RenderTest, AuthorInTheInformationDialogAndCuration) {
    ASSERT_NO_FATAL_FAILURE(startFeed());
    call("PUT", QStringLiteral("/v1/documents/users/") + ann.uid,
         R"({"fields":{"username":"Annabel Leigh-Montgomery","loginProvider":"EMAIL"}})", ann.token,
         200);
    for (int minute = 0; minute < 6; ++minute)
        addArtwork(minute % 2 ? ann : bob, minute, minute % 3 != 1);
    UIDiscoverScreen* screen = openFeed();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForThumbnails(*screen));
    UserInput user{appWindow};
    screen->cards()[0]->buttonInfo->click();
    ASSERT_TRUE(user.waitFor(QStringLiteral("Annabel Leigh-Montgomery")));
    look(QStringLiteral("discover-info-author"));

    ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
    screen = openFeed();
    ASSERT_NE(screen, nullptr);
    appWindow.settle();
    ASSERT_TRUE(user.tap(QStringLiteral("Curate")));
    ASSERT_TRUE(waitFor([&] { return scenes->isLoaded(UIDiscoverScreen::ADMIN_SCREEN); }));
    auto* curation = qobject_cast<UIDiscoverScreenAdminOnly*>(
        scenes->controller(UIDiscoverScreen::ADMIN_SCREEN));
    ASSERT_NE(curation, nullptr);
    ASSERT_TRUE(waitForPage(*curation));
    ASSERT_TRUE(waitForThumbnails(*curation));
    curation->cards()[0]->buttonImage->click();
    curation->setImportFolder(QStringLiteral("/no/such/folder"));
    ASSERT_TRUE(user.tap(QStringLiteral("Import")));
    look(QStringLiteral("curation"));

    EXPECT_EQ(problems.join(u'\n').toStdString(), "");
}

} // namespace
} // namespace Tavelo::Testing
