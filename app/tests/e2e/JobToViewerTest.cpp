// A job as a user follows it, by taps on the app's window, on both routes:
// one picture from the prompt to the viewer (liked, saved, back to the
// prompt), with the hand-over from the job's end to the picture shown as a
// figure, and a failed job ending in the error view with the server's
// message.

#include "community/DocumentStoreManager.h"
#include "core/CloudServicesManager.h"
#include "e2e/AppInWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

class JobToViewerTest : public AppInWindow, public ::testing::WithParamInterface<bool> {
protected:
    bool selfHosted() const { return GetParam(); }

    // The text-to-image screen, the prompt typed, one picture asked for.
    void writePrompt(const QString& prompt) {
        ASSERT_TRUE(input->tap(QStringLiteral("Text")));
        ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
        ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
        input->type(prompt);
        ASSERT_TRUE(input->tap(QStringLiteral("Advanced settings")));
        ASSERT_TRUE(input->tap(QStringLiteral("Pictures: 1")));
    }

    QStringList liked() {
        DocumentStoreManager* documents = CloudServicesManager::instance()->documentStoreManager;
        Task<QStringList> task = documents->GetLikedArtworksForUserAsync(manager()->userData->uid);
        EXPECT_TRUE(waitFor([&] { return task.isCompleted(); }));
        return task.isFaulted() ? QStringList() : task.result();
    }
};

TEST_P(JobToViewerTest, OnePictureFromThePromptToTheViewerAndBackToThePrompt) {
    ASSERT_NO_FATAL_FAILURE(startApp(selfHosted(), selfHosted() ? 120 : 1));
    ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    ASSERT_NO_FATAL_FAILURE(writePrompt(QStringLiteral("a red fox in snow")));
    ASSERT_TRUE(input->tap(QStringLiteral("Generate")));
    ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
    EXPECT_TRUE(input->shows(QStringLiteral("Prompt: a red fox in snow\nSize: 512x512")));

    QElapsedTimer sinceJobEnd;
    const auto connection =
        QObject::connect(manager(), &AppManager::stateChanged, [&](State state) {
            if (state == State::EDITING_IMAGE)
                sinceJobEnd.start();
        });
    ASSERT_TRUE(runPaced([this] { return manager()->state() != State::CREATING_IMAGE; }, 120));
    QObject::disconnect(connection);
    ASSERT_EQ(manager()->state(), State::EDITING_IMAGE)
        << manager()->server_error_msg.toStdString();
    ASSERT_TRUE(reaches(AppManager::EDIT_ARTWORK_SCREEN));
    ASSERT_TRUE(input->waitFor(QStringLiteral("like"), 30000));
    const qint64 handOverMs = sinceJobEnd.elapsed();
    RecordProperty("job_end_to_picture_ms", int(handOverMs));
    std::printf("[ figure ] %s: job's end to its picture shown in the viewer: %lld ms\n",
                selfHosted() ? "self-hosted" : "hosted", static_cast<long long>(handOverMs));
    ASSERT_EQ(manager()->previewArtworkList.size(), 1u);

    // Liked, then saved, each reaching its service.
    ASSERT_TRUE(input->tap(QStringLiteral("like")));
    EXPECT_TRUE(input->waitFor(QStringLiteral("unlike")));
    EXPECT_TRUE(
        waitFor([&] { return liked() == QStringList{manager()->previewArtworkList[0].id}; }));
    ASSERT_TRUE(input->tap(QStringLiteral("Save")));
    EXPECT_TRUE(input->waitFor(QStringLiteral("Image Download Success")));

    // Back goes to the prompt, not to the creating screen.
    ASSERT_TRUE(input->tap(QStringLiteral("back")));
    EXPECT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
}

TEST_P(JobToViewerTest, AFailedJobEndsInTheErrorViewWithTheServersMessage) {
    // The hosted queue's endpoints point at a diffusion server that is not
    // there; on the self-hosted route the diffusion server stops.
    ASSERT_NO_FATAL_FAILURE(startApp(
        selfHosted(), 1, {{"*", {{"service", "local"}, {"servers", {"http://127.0.0.1:1"}}}}}));
    if (selfHosted())
        diffusion->kill();
    ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    ASSERT_NO_FATAL_FAILURE(writePrompt(QStringLiteral("a storm at sea")));
    ASSERT_TRUE(input->tap(QStringLiteral("Generate")));
    ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
    ASSERT_TRUE(runPaced([this] { return manager()->state() != State::CREATING_IMAGE; }, 120));
    ASSERT_TRUE(input->waitFor(QStringLiteral("Your picture could not be made")));
    EXPECT_FALSE(manager()->server_error_msg.isEmpty());
    EXPECT_TRUE(input->shows(manager()->server_error_msg));
    ASSERT_TRUE(input->tap(QStringLiteral("Back")));
    EXPECT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
}

INSTANTIATE_TEST_SUITE_P(Routes, JobToViewerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& route) {
                             return route.param ? "SelfHosted" : "Hosted";
                         });

} // namespace
} // namespace Tavelo::Testing
