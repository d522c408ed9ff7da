// The back end stops answering while a hosted job runs: the creating-artwork
// screen says so while its polls go on, and stops saying it once the back
// end answers again.

#include "screens_viewer/ViewerFixture.h"
#include "support/AppWindow.h"

namespace Tavelo::Testing {
namespace {

class UnreachableDuringJobTest : public ViewerFixture {
protected:
    AppWindow appWindow{*engine, scenes};
};

TEST_F(UnreachableDuringJobTest, TheScreenSaysTheServerCannotBeReachedUntilItAnswers) {
    ASSERT_NO_FATAL_FAILURE(startUp(false, 400));
    config(RequestType::TXT2IMG).steps = 12;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    app->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
    UICreatingArtworkScreen* screen = creatingScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(runPaced([&] { return !app->runpod_task_id.isNull(); }));
    EXPECT_EQ(screen->textServerUnreachable->text(), QString());

    cloud->kill();
    ASSERT_TRUE(runPaced([&] { return !screen->textServerUnreachable->text().isEmpty(); }));
    EXPECT_EQ(screen->textServerUnreachable->text(),
              UICreatingArtworkScreen::SERVER_UNREACHABLE_TEXT);
    EXPECT_EQ(app->state(), AppManager::State::CREATING_IMAGE);
    // The failed polls log errors of their own; the layout must show none.
    appWindow.shoot(QStringLiteral("creating-unreachable"));
    EXPECT_EQ(lookProblems(appWindow.window()->contentItem()), QStringList{});
    EXPECT_TRUE(log.texts(Log::Level::Warning).filter(QStringLiteral("qrc:/")).isEmpty());

    ASSERT_NO_FATAL_FAILURE(restartCloud());
    ASSERT_TRUE(runPaced([&] { return screen->textServerUnreachable->text().isEmpty(); }));
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_EQ(app->state(), AppManager::State::EDITING_IMAGE)
        << app->server_error_msg.toStdString();
}

} // namespace
} // namespace Tavelo::Testing
