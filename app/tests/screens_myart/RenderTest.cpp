// My Art with its layouts in the app's window: no QML problem, cut text or
// small touch target with no artworks, three, forty-five, on both tabs, with
// a card waiting for its uploads, one without its picture and with the
// deletion question. With
// MUREVA_SCREENSHOT_DIR set each state is also saved as a PNG there (run
// under xvfb-run with QT_QPA_PLATFORM=xcb to see the full style).

#include "support/AppWindow.h"
#include "support/GalleryFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

class RenderTest : public GalleryFixture {
protected:
    void look(const QString& name) { problems += appWindow.look(name, log); }

    AppWindow appWindow{*engine, scenes};
    QStringList problems;
};

TEST_F(RenderTest, EmptyFewAndManyArtworksOnBothTabs) {
    ASSERT_NO_FATAL_FAILURE(startUp());
    ASSERT_NE(appWindow.window(), nullptr);
    UIMyArtScreen* screen = openGallery();
    ASSERT_NE(screen, nullptr);
    look(QStringLiteral("myart-empty"));
    EXPECT_TRUE(screen->emptyState->active());
    screen->inactiveTabs()[1]->click();
    ASSERT_TRUE(waitForPage(*screen));
    look(QStringLiteral("myart-liked-empty"));

    std::vector<Artwork> list = storeArtworks(3);
    list[0].thumbnailUrl =
        QStringLiteral("file://") + DataFolder::path() + QStringLiteral("/t_art-00.jpg");
    list[0].imageUrl =
        QStringLiteral("file://") + DataFolder::path() + QStringLiteral("/art-00.jpg");
    app->setMyArtworkList(list);
    // The newest has lost its thumbnail file: a placeholder shows.
    ASSERT_TRUE(QFile::remove(DataFolder::path() + QStringLiteral("/t_art-02.jpg")));
    ASSERT_TRUE(waitFor([task = documents->AddLikeToStoreAsync(app->userData->uid, "art-01")] {
        return task.isCompleted();
    }));
    ASSERT_NO_FATAL_FAILURE(likeAsAnotherUser(QStringLiteral("art-01")));
    screen = openGallery();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForThumbnails(*screen));
    look(QStringLiteral("myart-three"));

    screen->cards()[1]->buttonDelete->click();
    look(QStringLiteral("myart-delete-question"));

    screen = openGallery();
    screen->inactiveTabs()[1]->click();
    ASSERT_TRUE(waitForPage(*screen));
    ASSERT_TRUE(waitForThumbnails(*screen));
    look(QStringLiteral("myart-liked"));

    storeArtworks(45);
    screen = openGallery();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForThumbnails(*screen));
    look(QStringLiteral("myart-many"));
    screen->MainContentScrollView->setVerticalNormalizedPosition(0);
    appWindow.settle();
    ASSERT_TRUE(waitForThumbnails(*screen));
    look(QStringLiteral("myart-many-end"));

    EXPECT_EQ(problems.join(u'\n').toStdString(), "");
}

} // namespace
} // namespace Tavelo::Testing
