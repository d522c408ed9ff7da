// Both screens and the viewer's dialogs made with their layouts in the app's
// window: no QML problem, cut text or small touch target in any state they
// pass through. With MUREVA_SCREENSHOT_DIR set each state is also saved as a
// PNG there (run under xvfb-run with QT_QPA_PLATFORM=xcb to see the full
// style).

#include "screens/gallery/PopupExportImage.h"
#include "screens/gallery/PopupImageInfo.h"
#include "screens/gallery/PopupSendTo.h"
#include "screens/generate/form/PopupUpScale.h"
#include "screens/jobs/PopupJobs.h"
#include "screens_viewer/ViewerFixture.h"
#include "support/AppWindow.h"
#include "ui/share/PopupShare.h"

#include <gtest/gtest.h>

namespace Tavelo::Testing {

namespace {

// Each test takes the app through a series of states and calls look in each. The findings are
// compared with an empty list only at the end, so a problem in an early state doesn't keep the
// later ones from being looked at.
class RenderTest : public ViewerFixture {
protected:
    // Saves the window as NAME.png when asked to and keeps what a user would
    // find wrong on it.
    void look(const QString& name) { problems += appWindow.look(name, log); }

    // Built from the base fixture's engine and scenes before the test body runs, so it exists by
    // the time startUp is called, and it is destroyed before them.
    AppWindow appWindow{*engine, scenes};
    QStringList problems;
};

TEST_F(RenderTest, CreatingArtworkInBothLayoutsAndTheErrorView) {
    startUp(true);
    ASSERT_NE(appWindow.window(), nullptr);
    PromptConfig& job = config(RequestType::TXT2IMG);
    job.positive_prompt = QStringLiteral(
        "a lighthouse at dusk on a rocky coast, waves breaking, warm light in the windows, "
        "seagulls, dramatic clouds, highly detailed, golden hour");
    // One pass has a tall 512 by 828 picture and a status text, the other four square pictures and
    // an empty status, so the two layouts also differ in shape and text.
    for (const int pictures : {1, 4}) {
        job.batch_size = pictures;
        job.width = 512;
        job.height = pictures == 1 ? 828 : 512;
        app->createImageStatus = pictures == 1 ? QStringLiteral("in progress") : QString();
        app->createImageProgress = 42;
        app->SetState(AppManager::State::CREATING_IMAGE);
        app->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
        look(QStringLiteral("creating-%1").arg(pictures));
    }
    app->server_error_msg = QStringLiteral(
        "The diffusion server could not be reached: Connection refused (127.0.0.1:7860)");
    app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
    appWindow.settle(800); // the error view fades in
    look(QStringLiteral("creating-error"));
    // Checked after the look, to make sure that the state just examined was the error view and not
    // the layout before it.
    ASSERT_TRUE(creatingScreen()->ServerErrorView->active());
    EXPECT_EQ(problems, QStringList());
}

TEST_F(RenderTest, TheJobsSheetWithAJobInEveryState) {
    startUp(true);
    ASSERT_NE(appWindow.window(), nullptr);
    app->SetState(AppManager::State::CREATING_IMAGE);
    app->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
    look(QStringLiteral("jobs-empty-behind"));
    // The sheet becomes a child of the screen passed in, which is how findChild reaches it. It is
    // closed again before the filled queue gets a sheet of its own.
    PopupJobs::open(creatingScreen());
    look(QStringLiteral("jobs-empty"));
    creatingScreen()->findChild<PopupJobs*>()->OnClose();

    using Status = GenerationJob::Status;
    // Made up front because the row for the finished job needs a thumbnail to show.
    const QString thumbnail = artwork(QStringLiteral("done"), 512, 512).thumbnailUrl;
    const struct {
        Status status;
        const char* prompt;
        int pictures;
    } states[] = {
        {Status::Finished, "a red fox in the snow under a pale winter sun", 1},
        {Status::Failed, "a storm at sea", 4},
        {Status::Cancelled, "an owl", 1},
        {Status::Unavailable, "a city at night seen from a hill, neon lights and rain", 1},
        {Status::Queued, "portrait of a girl with a red scarf in falling snow, soft light", 4},
        {Status::Running, "a lighthouse at dusk on a rocky coast, waves breaking, warm light", 4},
    };
    JobQueue* queue = pipeline->jobs();
    for (const auto& state : states) {
        // Each job starts from a config of its own. The name hides the fixture's config() inside
        // the loop, so the shared config stays as it is.
        PromptConfig config(RequestType::TXT2IMG);
        config.positive_prompt = QString::fromLatin1(state.prompt);
        config.batch_size = state.pictures;
        auto* job = new GenerationJob(config, state.status == Status::Running);
        job->setStatus(state.status, 3);
        // Only a finished job carries a picture and only a failed one a message; the other rows
        // have neither.
        if (state.status == Status::Finished)
            job->addArtwork(QStringLiteral("done"), thumbnail);
        if (state.status == Status::Failed)
            job->setFailed(QStringLiteral("The diffusion server could not be reached: Connection "
                                          "refused (127.0.0.1:7860)"));
        // Called for every job, including those that have ended or not begun, so the sheet is
        // looked at after a progress report in those states too.
        job->raiseProgress(42);
        queue->add(job);
    }
    // Opened once the queue is full, then given time to settle before the window is examined.
    PopupJobs::open(creatingScreen());
    appWindow.settle(400);
    look(QStringLiteral("jobs-every-state"));
    EXPECT_EQ(problems, QStringList());
}

TEST_F(RenderTest, TheViewerItsFullscreenAndEveryDialog) {
    startUp();
    ASSERT_NE(appWindow.window(), nullptr);
    std::vector<Artwork> one{artwork(QStringLiteral("portrait"), 512, 828)};
    one[0].promptConfig.positive_prompt = QStringLiteral(
        "portrait of a girl with a red scarf in falling snow, soft light, film grain");
    UIEditArtworkScreen* screen = openViewer(one, 0);
    look(QStringLiteral("viewer-one"));

    std::vector<Artwork> batch = artworks(5, 512, 512, 4);
    // The pointer is replaced along with the viewer, so the calls below go to the screen that
    // shows the batch.
    screen = openViewer(batch, 0);
    look(QStringLiteral("viewer-grid"));
    screen->ExplainUnavailableCommand(screen->buttonSave);
    look(QStringLiteral("viewer-grid-save-hint"));
    screen->detectButtonTapPosition->OnPointerDownEvent.raise(2);
    look(QStringLiteral("viewer-grid-second"));

    screen->OnShowFullscreenPreview();
    look(QStringLiteral("viewer-fullscreen"));
    screen->OnCloseFullscreenPreview();

    screen->OnOpenImageInfo();
    look(QStringLiteral("dialog-info"));
    // Copying changes what the dialog shows, so it gets a second look before it is closed.
    screen->findChild<PopupImageInfo*>()->OnCopyPrompt();
    look(QStringLiteral("dialog-info-copied"));
    screen->findChild<PopupImageInfo*>()->OnClosePopup();
    look(QStringLiteral("closed"));

    screen->OnPopupUpScale();
    look(QStringLiteral("dialog-upscale"));
    // Dialogs are found as children of the screen, and each is closed before the next one opens so
    // that a look sees a single dialog.
    screen->findChild<PopupUpScale*>()->OnCancel();

    screen->OnPopupSendTo();
    look(QStringLiteral("dialog-send-to"));
    screen->findChild<PopupSendTo*>()->OnClosePopup();
    screen->OnPopupExportImage();
    look(QStringLiteral("dialog-export"));
    screen->findChild<PopupExportImage*>()->OnClosePopup();

    // With no share sheet installed, sharing opens the app's own PopupShare, which is the dialog
    // to be looked at here.
    ShareSheet::install(nullptr);
    screen->OnShareImage();
    look(QStringLiteral("dialog-share"));
    auto* share = screen->findChild<PopupShare*>();
    ASSERT_NE(share, nullptr);
    share->OnCopyText();
    share->OnClose();
    look(QStringLiteral("shared"));
    EXPECT_TRUE(loggedInfo(QStringLiteral("LogSimpleEvent ns_share")));

    // An empty list is accepted even with index 0: the viewer opens without a picture and must
    // still draw without problems.
    screen = openViewer({}, 0);
    look(QStringLiteral("viewer-empty"));
    EXPECT_EQ(problems, QStringList());
}

} // namespace

} // namespace Tavelo::Testing
