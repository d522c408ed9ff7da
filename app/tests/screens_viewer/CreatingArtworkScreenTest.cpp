/*
 * Follows the screen shown while pictures are being made, from its layout through progress and
 * failure to the viewer that replaces it. openForJob fills in the job, sets the creating state and
 * loads the scene; the tests then change the app's status, progress or state and let the screen
 * react. The error message and the finished pictures are set before the state that makes the
 * screen use them.
 */
#include "screens_viewer/ViewerFixture.h"

#include <gtest/gtest.h>

namespace Tavelo::Testing {

namespace {

class CreatingArtworkScreenTest : public ViewerFixture {
protected:
    // The state a job is in when the pipeline loads the screen.
    UICreatingArtworkScreen* openForJob(int batchSize, int width = 512, int height = 512) {
        // Filled before the scene loads, because the screen takes its layout, info text and slot
        // shape from this config.
        PromptConfig& job = config(RequestType::TXT2IMG);
        job.batch_size = batchSize;
        job.width = width;
        job.height = height;
        app->generateImageRequestType = RequestType::TXT2IMG;
        app->SetState(AppManager::State::CREATING_IMAGE);
        app->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
        return creatingScreen();
    }
};

TEST_F(CreatingArtworkScreenTest, LayoutFollowsTheBatchAndEverySlotTakesThePicturesAspect) {
    startUp();
    struct Case {
        int batchSize;
        bool one, four;
    };
    // A batch of 2 shows neither layout. Each row loads the scene again, so the screen is fetched
    // anew.
    for (const Case& row : {Case{1, true, false}, Case{4, false, true}, Case{2, false, false}}) {
        UICreatingArtworkScreen* screen = openForJob(row.batchSize, 512, 768);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->OneImage->active(), row.one) << row.batchSize;
        EXPECT_EQ(screen->FourImage->active(), row.four) << row.batchSize;
        EXPECT_FALSE(screen->ServerErrorView->active());
        EXPECT_EQ(screen->textInfo->text(),
                  QStringLiteral("Prompt: a lighthouse at dusk\nSize: 512x768"));
        // 768 over 512 is 1.5, and every slot in the list must have that ratio whichever layout is
        // active.
        for (const UIEditArtworkImagePreview* slot : screen->smallImagePreviewList)
            EXPECT_DOUBLE_EQ(slot->size().height(), slot->size().width() * 1.5);
    }
}

TEST_F(CreatingArtworkScreenTest, AJobFailingAtOnceShowsTheErrorViewAfterTheFirstSecond) {
    startUp();
    UICreatingArtworkScreen* screen = openForJob(1);
    app->server_error_msg = QStringLiteral("CUDA out of memory");
    app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
    // The two steps lie on either side of one second: nothing shows at 0.9, and the view is there
    // at 1.1.
    engine->advance(0.9);
    EXPECT_FALSE(screen->ServerErrorView->active());
    engine->advance(0.2);
    EXPECT_TRUE(screen->ServerErrorView->active());
    EXPECT_FALSE(screen->OneImage->active());
    EXPECT_FALSE(screen->FourImage->active());
    EXPECT_EQ(screen->textServerErrorText->text(), QStringLiteral("CUDA out of memory"));

    screen->buttonRetryLogin->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::LOGIN_SCREEN);
}

TEST_F(CreatingArtworkScreenTest, BackFromTheViewerReturnsToTheScreenTheJobCameFrom) {
    startUp();
    // Loaded first so that it is the scene to return to; Back has to skip the creating screen in
    // between.
    scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    openForJob(1);
    app->previewArtworkList = artworks(1);
    app->SetState(AppManager::State::EDITING_IMAGE);
    ASSERT_TRUE(waitFor([&] { return viewer() != nullptr; }));
    EXPECT_EQ(scenes->activeSceneName(), AppManager::EDIT_ARTWORK_SCREEN);
    viewer()->buttonBack->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_TXT2IMG);
}

TEST_F(CreatingArtworkScreenTest, SlotsFollowTheJobsStatusAndShowProgressOnlyOnTheSelfHostedRoute) {
    startUp();
    for (const bool localDocker : {false, true}) {
        // The route is set before the screen opens. It decides only whether the progress bar group
        // shows; status text, percentage and fill are updated on both routes.
        setRemoteValues({{GenerationPipeline::LOCAL_DOCKER_KEY, localDocker ? "1" : "0"}});
        UICreatingArtworkScreen* screen = openForJob(4);
        app->createImageStatus = QStringLiteral("in progress");
        app->createImageProgress = 40;
        engine->runFrames(1);
        for (const UIEditArtworkImagePreview* slot : screen->smallImagePreviewList) {
            EXPECT_EQ(slot->progressBarGroup->active(), localDocker);
            EXPECT_TRUE(slot->creatingImage->active());
            EXPECT_EQ(slot->textStatusText->text(), QStringLiteral("in progress"));
            EXPECT_EQ(slot->textProgressText->text(), QStringLiteral("40%"));
            EXPECT_FLOAT_EQ(slot->progressBar->fillAmount(), 0.4f);
        }
        // Once the job has ended the slots keep the last progress.
        app->createImageProgress = 0;
        // Leaving the creating state ends the updates, so the 0 set just before must not replace
        // the 40%.
        app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
        engine->runFrames(1);
        EXPECT_EQ(screen->smallImagePreviewList[1]->textProgressText->text(),
                  QStringLiteral("40%"));
    }
}

} // namespace

} // namespace Tavelo::Testing
