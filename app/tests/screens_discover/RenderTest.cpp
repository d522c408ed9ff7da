// The feed with its layout in the app's window: no QML problem, cut text or
// small touch target with nothing published, with many users' artworks (the
// guest's without pictures) and on the liked tab. With MUREVA_SCREENSHOT_DIR
// set each state is also saved as a PNG there (run under xvfb-run with
// QT_QPA_PLATFORM=xcb to see the full style).

#include "screens_discover/FeedFixture.h"
#include "support/AppWindow.h"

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

} // namespace
} // namespace Tavelo::Testing
