// The jobs sheet as a user works with it, by taps: a job left running with
// "Keep working" ends unshown and opens from the sheet in the viewer with its
// own picture, the badge counting it only while it runs; a failed job is
// tried again with the settings it was started with, not the form's.

#include "e2e/AppInWindow.h"
#include "generation/GenerationPipeline.h"

namespace Tavelo::Testing {
namespace {

using Status = GenerationJob::Status;

class JobsSheetTest : public AppInWindow {
protected:
    static JobQueue* queue() { return GenerationPipeline::instance()->jobs(); }

    // Text to image, one picture, `prompt`; Generate, then "Keep working".
    void startAndKeepWorking(const QString& prompt) {
        ASSERT_TRUE(input->tap(QStringLiteral("Text")));
        ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
        ASSERT_NO_FATAL_FAILURE(replacePrompt(prompt));
        ASSERT_TRUE(input->tap(QStringLiteral("Advanced settings")));
        ASSERT_TRUE(input->tap(QStringLiteral("Pictures: 1")));
        ASSERT_NO_FATAL_FAILURE(generateAndKeepWorking());
    }
};

TEST_F(JobsSheetTest, AJobThatEndedUnshownOpensFromTheSheetInTheViewer) {
    ASSERT_NO_FATAL_FAILURE(startApp(false, 20));
    ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    const QString prompt = QStringLiteral("a kite over the dunes");
    ASSERT_NO_FATAL_FAILURE(startAndKeepWorking(prompt));
    EXPECT_TRUE(input->shows(QStringLiteral("jobsBadge")));
    EXPECT_EQ(window->look(QStringLiteral("txt2img-job-running"), log), QStringList{});
    ASSERT_EQ(queue()->list().size(), 1);
    GenerationJob* job = queue()->list().first();
    ASSERT_TRUE(runPaced([&] { return !job->unfinished(); }, 120));
    ASSERT_EQ(job->status(), Status::Finished) << job->statusText().toStdString();
    window->settle(200);
    EXPECT_FALSE(input->shows(QStringLiteral("jobsBadge")));
    // Ending unshown moved nothing on the screen the user is on.
    EXPECT_EQ(screen(), AppManager::GENERATE_SCREEN_TXT2IMG);

    ASSERT_TRUE(input->tap(QStringLiteral("Jobs")));
    ASSERT_TRUE(input->waitFor(QStringLiteral("Finished")));
    ASSERT_TRUE(input->tap(QStringLiteral("openJob_") + prompt));
    ASSERT_TRUE(reaches(AppManager::EDIT_ARTWORK_SCREEN));
    ASSERT_TRUE(showFirstPicture());
    ASSERT_EQ(manager()->previewArtworkList.size(), 1u);
    EXPECT_EQ(manager()->previewArtworkList[0].id, job->artworkIds().value(0));
    EXPECT_EQ(manager()->previewArtworkList[0].promptConfig.positive_prompt, prompt);
}

TEST_F(JobsSheetTest, AFailedJobIsTriedAgainWithItsOwnSettings) {
    // The hosted queue's endpoints point at a diffusion server that is not there.
    ASSERT_NO_FATAL_FAILURE(
        startApp(false, 1, {{"*", {{"service", "local"}, {"servers", {"http://127.0.0.1:1"}}}}}));
    ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    const QString prompt = QStringLiteral("a storm at sea");
    ASSERT_NO_FATAL_FAILURE(startAndKeepWorking(prompt));
    GenerationJob* failed = queue()->list().first();
    ASSERT_TRUE(runPaced([&] { return !failed->unfinished(); }, 120));
    ASSERT_EQ(failed->status(), Status::Failed);
    // The form moves on; the retry keeps the failed job's prompt.
    ASSERT_NO_FATAL_FAILURE(replacePrompt(QStringLiteral("something else")));

    ASSERT_TRUE(input->tap(QStringLiteral("Jobs")));
    ASSERT_TRUE(input->waitFor(failed->statusText()));
    ASSERT_TRUE(input->tap(QStringLiteral("retryJob_") + prompt));
    ASSERT_TRUE(runPaced([&] { return queue()->list().size() == 2; }, 10));
    GenerationJob* retried = queue()->list().first();
    EXPECT_EQ(retried->config().positive_prompt, prompt);
    EXPECT_EQ(retried->config().Serialize(), failed->config().Serialize());
    // It went to the back end as a job of its own.
    ASSERT_TRUE(runPaced([&] { return !retried->remoteId().isEmpty() || !retried->unfinished(); }));
    EXPECT_FALSE(retried->remoteId().isEmpty());
    EXPECT_NE(retried->remoteId(), failed->remoteId());
}

} // namespace
} // namespace Tavelo::Testing
