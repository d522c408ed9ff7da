// The road of a job as a user takes it, through the screens' controllers,
// against real tavelo-cloud and diffusion-preview processes on both routes:
// a guest signs in, writes a prompt on the text-to-image screen, watches the
// creating-artwork screen and ends in the viewer, where the pictures are
// browsed, liked, shared, saved and sent on; guided mode's themes lead to the
// viewer too; a failed job ends in the error view. Scenes are controllers
// without layouts.

#include "generation/Thumbnails.h"
#include "platform/Picture.h"
#include "platform/gallery/FakeGalleryBridge.h"
#include "screens/gallery/LoadImageFromURL.h"
#include "screens/gallery/PopupSendTo.h"
#include "screens/generate/GenerateScenes.h"
#include "screens/generate/UIGenerateScreen.h"
#include "screens/generate/UIGenerateScreenGuidedMode.h"
#include "screens_viewer/ViewerFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

// What the creating-artwork screen showed while the job ran.
struct Watched {
    QSet<QString> statuses;
    int highestProgress = 0;
    bool progressShown = false;
};

class JobToViewerTest : public ViewerFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The real text-to-image screen in place of the viewer tests' stand-in.
    JobToViewerTest() { registerGenerateScenes(); }

    bool selfHosted() const { return GetParam(); }

    // The text-to-image screen as the user reaches it, filled in and asked
    // for `pictures` pictures.
    void generate(const QString& prompt, int pictures, int baseModel = 4823) {
        app->LoadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
        ASSERT_TRUE(waitFor([] { return UIGenerateScreen::instance() != nullptr; }));
        UIGenerateScreen* screen = UIGenerateScreen::instance();
        engine->runFrames(2);
        config(RequestType::TXT2IMG).base_model_id = baseModel;
        screen->SetPromptText(prompt);
        screen->toggleBatchSize1->setIsOn(pictures == 1);
        screen->toggleBatchSize4->setIsOn(pictures == 4);
        screen->sliderSteps->setValue(4);
        screen->buttonGenerate->click();
        ASSERT_EQ(scenes->activeSceneName(), AppManager::CREATING_ARTWORK_SCREEN);
    }

    // Frames until the job has ended and its screen has reacted, watching
    // the placeholders on the way.
    Watched watchJob() {
        Watched watched;
        QPointer<UICreatingArtworkScreen> screen = creatingScreen();
        const auto done = [&] {
            if (screen) {
                const UIEditArtworkImagePreview* slot = screen->smallImagePreviewList[0];
                if (!slot->textStatusText->text().isEmpty())
                    watched.statuses.insert(slot->textStatusText->text());
                watched.highestProgress = std::max(watched.highestProgress, slot->progress);
                watched.progressShown = watched.progressShown || slot->progressBarGroup->active();
            }
            return viewer() != nullptr || (screen && screen->ServerErrorView->active());
        };
        EXPECT_TRUE(runPaced(done, 120));
        return watched;
    }

    QStringList liked() {
        Task<QStringList> task = documents->GetLikedArtworksForUserAsync(app->userData->uid);
        EXPECT_TRUE(waitFor([&] { return task.isCompleted(); }));
        return task.isFaulted() ? QStringList() : task.result();
    }
};

TEST_P(JobToViewerTest, OnePictureFromPromptToTheViewerAndBackToThePrompt) {
    ASSERT_NO_FATAL_FAILURE(startUp(selfHosted(), selfHosted() ? 120 : 1));
    ASSERT_NO_FATAL_FAILURE(generate(QStringLiteral("a red fox in snow"), 1));
    UICreatingArtworkScreen* screen = creatingScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->OneImage->active());
    EXPECT_EQ(screen->textInfo->text(), QStringLiteral("Prompt: a red fox in snow\nSize: 512x512"));

    const Watched watched = watchJob();
    ASSERT_NE(viewer(), nullptr) << app->server_error_msg.toStdString();
    EXPECT_EQ(watched.progressShown, selfHosted());
    if (selfHosted())
        EXPECT_GT(watched.highestProgress, 0);
    else
        EXPECT_TRUE(watched.statuses.contains(QStringLiteral("in queue")) ||
                    watched.statuses.contains(QStringLiteral("in progress")))
            << QStringList(watched.statuses.values()).join(u',').toStdString();

    UIEditArtworkScreen* shown = viewer();
    ASSERT_TRUE(waitFor([&] { return shown->likedArtworkKnown() && picturesShown(*shown); }));
    EXPECT_TRUE(shown->textInfo->visible());
    EXPECT_EQ(shown->bigImagePreview->getImagePicture().size(), QSize(512, 512));

    // Liked, then saved, then shared, each reaching its service.
    shown->bigImagePreview->buttonFavOff->click();
    EXPECT_TRUE(waitFor([&] { return liked() == QStringList{app->previewArtworkList[0].id}; }));
    shown->buttonSave->click();
    EXPECT_TRUE(QFileInfo::exists(pictures.filePath(QStringLiteral("Mureva/tmpSaveToPhoto.jpg"))));
    EXPECT_EQ(
        notificationTexts(*shown->uiNotifications),
        QStringList{QStringLiteral("Image Download Success / Image is save to your Gallery")});
    engine->advance(3); // the notification has gone
    shown->OnShareImage();
    ASSERT_EQ(shareSheet.requests.size(), 1u);
    EXPECT_EQ(shareSheet.requests[0].filePath, DataFolder::path() + QStringLiteral("/image_0.jpg"));
    EXPECT_EQ(notificationTexts(*shown->uiNotifications),
              QStringList{QStringLiteral("Image Shared Success / Image shared successfully")});

    // Back goes to the prompt, not to the creating screen.
    shown->buttonBack->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_TXT2IMG);
}

TEST_P(JobToViewerTest, FourPicturesBrowsedFromTheGridThenFromTheGallery) {
    ASSERT_NO_FATAL_FAILURE(startUp(selfHosted(), 1));
    ASSERT_NO_FATAL_FAILURE(generate(QStringLiteral("lanterns over a river"), 4));
    EXPECT_TRUE(creatingScreen()->FourImage->active());

    // From the job's end to the viewer showing every picture, with frames at
    // 60 Hz in real time as in the app's window. The creating screen's first
    // second is over by then, so this is the hand-over alone.
    engine->advance(UICreatingArtworkScreen::FIRST_CHECK_DELAY_SECONDS);
    QElapsedTimer sinceReply;
    const auto connection = QObject::connect(app, &AppManager::stateChanged, [&](State state) {
        if (state == State::EDITING_IMAGE)
            sinceReply.start();
    });
    ASSERT_TRUE(runPaced([&] { return app->state() != State::CREATING_IMAGE; }, 120));
    QObject::disconnect(connection);
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();
    ASSERT_TRUE(sinceReply.isValid());
    QElapsedTimer frameClock;
    frameClock.start();
    qint64 frames = 0;
    while (!(viewer() && viewer()->likedArtworkKnown() && picturesShown(*viewer()))) {
        ASSERT_LT(sinceReply.elapsed(), 20000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (frameClock.nsecsElapsed() >= (frames + 1) * 1'000'000'000LL / 60) {
            engine->runFrames(1);
            ++frames;
        }
    }
    const qint64 handOverMs = sinceReply.elapsed();
    // What the pipeline did before the state changed: decoding the five
    // pictures and making their thumbnails, timed again on the same files.
    QElapsedTimer decoding;
    decoding.start();
    for (int n = 0; n < 5; ++n) {
        const auto bytes = DataFolder::readBytes(QStringLiteral("image_%1.jpg").arg(n));
        ASSERT_TRUE(bytes);
        const auto picture = Picture::decode(*bytes);
        ASSERT_TRUE(picture);
        Thumbnails::resizeTexture(*picture, Thumbnails::MAX_WIDTH, Thumbnails::MAX_HEIGHT)
            .encodeJpeg(Thumbnails::JPEG_QUALITY);
    }
    const qint64 decodeMs = decoding.elapsed();
    RecordProperty("reply_to_viewer_ms", int(handOverMs + decodeMs));
    std::printf("[ figure ] %s: decoding %lld ms + hand-over to the viewer showing 5 pictures "
                "%lld ms (%lld frames at 60 Hz)\n",
                selfHosted() ? "self-hosted" : "hosted", static_cast<long long>(decodeMs),
                static_cast<long long>(handOverMs), static_cast<long long>(frames));

    UIEditArtworkScreen* shown = viewer();
    ASSERT_EQ(app->previewArtworkList.size(), 5u);
    EXPECT_TRUE(shown->showingGridEntry());
    EXPECT_FALSE(shown->buttonSave->interactable());
    EXPECT_FALSE(shown->textInfo->visible());
    shown->detectButtonTapPosition->OnPointerDownEvent.raise(4);
    EXPECT_EQ(app->previewArtworkIndex, 4);
    EXPECT_TRUE(shown->buttonSave->interactable());
    shown->OnNextButton();
    EXPECT_EQ(app->previewArtworkIndex, 0);

    // The kept four, newest first, browsed from the gallery on top of it.
    ASSERT_TRUE(waitForUploads());
    ASSERT_EQ(store->myArtworkList().size(), 4u);
    app->SetState(State::BROWSING);
    scenes->loadScene(AppManager::LOGIN_SCREEN);
    app->loadMyArtworkAsPreview(store->myArtworkList(), 0, 5, 0);
    scenes->loadScene(AppManager::EDIT_ARTWORK_SCREEN, LoadSceneMode::Additive);
    ASSERT_TRUE(waitFor(
        [&] { return viewer() && viewer()->likedArtworkKnown() && picturesShown(*viewer()); }));
    shown = viewer();
    EXPECT_FALSE(shown->showingGridEntry());
    EXPECT_TRUE(shown->buttonSave->interactable());
    for (int step = 0; step < 5; ++step)
        shown->OnNextButton();
    EXPECT_EQ(app->startMyArtworkIndex, 5) << "the next window of five";
    EXPECT_EQ(app->previewArtworkIndex, 0);
    ASSERT_TRUE(waitFor([&] { return picturesShown(*shown); }));

    // Sent on to image-to-image with its picture.
    shown->OnPopupSendTo();
    engine->runFrames(1);
    auto* sendTo = shown->findChild<PopupSendTo*>();
    ASSERT_NE(sendTo, nullptr);
    sendTo->buttonImg2Img->click();
    const Artwork& sent = app->previewArtworkList[0];
    EXPECT_EQ(app->getPromptConfig(RequestType::IMG2IMG)->imageInputPath,
              LoadImageFromURL::GetCachePathFromURL(sent.imageUrl));
    EXPECT_TRUE(QFileInfo::exists(*app->getPromptConfig(RequestType::IMG2IMG)->imageInputPath));
    // The image-to-image screen, or the scene manager's word that it is not
    // built yet.
    EXPECT_TRUE(scenes->activeSceneName() == AppManager::GENERATE_SCREEN_IMG2IMG ||
                loggedErrorStartingWith(QStringLiteral("Scene 'GenerateScreenImg2Img'")));
    EXPECT_TRUE(loggedInfo(QStringLiteral("LogSimpleEvent ns_send_to key=sendTo, val=Img2Img")));
    expectNoToken();
}

TEST_P(JobToViewerTest, AFailedJobEndsInTheErrorViewWithTheServersMessage) {
    // Checkpoint 5120 runs on a diffusion server that is not there.
    ASSERT_NO_FATAL_FAILURE(startUp(
        selfHosted(), 1,
        {{"sd15-photoreal", {{"service", "local"}}},
         {"sd15-dreamcanvas", {{"service", "local"}, {"servers", {"http://127.0.0.1:1"}}}}}));
    if (selfHosted())
        diffusion->kill();
    ASSERT_NO_FATAL_FAILURE(generate(QStringLiteral("a storm at sea"), 1, 5120));
    watchJob();
    UICreatingArtworkScreen* screen = creatingScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->ServerErrorView->active());
    EXPECT_FALSE(screen->OneImage->active());
    EXPECT_FALSE(screen->textServerErrorText->text().isEmpty());
    EXPECT_EQ(screen->textServerErrorText->text(), app->server_error_msg);
    screen->buttonBack->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_TXT2IMG);
}

TEST_P(JobToViewerTest, GuidedThemesFromTheFirstScreenToTheViewer) {
    ASSERT_NO_FATAL_FAILURE(startUp(selfHosted(), 1));
    // A new user's first generation screen.
    app->LoadScene(app->GetDefaultGenerationScreen());
    auto* screen = qobject_cast<UIGenerateScreenGuidedMode*>(
        scenes->controller(AppManager::GENERATE_SCREEN_GUIDEDMODE));
    ASSERT_NE(screen, nullptr);
    engine->runFrames(2);
    ASSERT_TRUE(screen->viewChooseAction->active());

    // A text theme: a model tapped on the style panel, a prompt, one picture.
    screen->button_ai_girlfriend_anime->click();
    AiModelPtr anime;
    for (const AiModelPtr& model : screen->checkpointStrip->GetAiModelList())
        if (model && model->id == 5207)
            anime = model;
    ASSERT_TRUE(anime) << "the anime model is among the suggestions";
    screen->checkpointStrip->OnImageClicked(RequestType::TXT2IMG, anime);
    screen->steps[0]->buttonNext->click();
    screen->SetPromptText(QStringLiteral("a girl with a paper umbrella in the rain"));
    screen->steps[1]->buttonNext->click();
    screen->toggleBatchSize1->setIsOn(true);
    screen->steps[2]->buttonNext->click();
    ASSERT_EQ(scenes->activeSceneName(), AppManager::CREATING_ARTWORK_SCREEN);
    watchJob();
    ASSERT_NE(viewer(), nullptr) << app->server_error_msg.toStdString();
    ASSERT_TRUE(waitFor([&] { return picturesShown(*viewer()); }));
    EXPECT_EQ(app->previewArtworkList.size(), 1u);
    EXPECT_EQ(app->previewArtworkList[0].promptConfig.base_model_id, 5207);

    // Back to guided mode, which starts again from the chooser; a picture
    // theme from a picked photo.
    viewer()->buttonBack->click();
    ASSERT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_GUIDEDMODE);
    screen = qobject_cast<UIGenerateScreenGuidedMode*>(
        scenes->controller(AppManager::GENERATE_SCREEN_GUIDEDMODE));
    ASSERT_NE(screen, nullptr);
    engine->runFrames(2);
    EXPECT_TRUE(screen->viewChooseAction->active());
    QTemporaryDir album;
    FakeGalleryBridge gallery;
    const QString photo = album.filePath(QStringLiteral("pose.png"));
    ASSERT_TRUE(DataFolder::writeBytes(photo, Picture(72, 120, Qt::darkCyan).encodePng()));
    gallery.file = photo;
    screen->button_copy_pose->click();
    screen->buttonAddImage->click();
    for (GuidedModeStep* step : screen->steps)
        step->buttonNext->click();
    ASSERT_EQ(scenes->activeSceneName(), AppManager::CREATING_ARTWORK_SCREEN);
    watchJob();
    ASSERT_NE(viewer(), nullptr) << app->server_error_msg.toStdString();
    ASSERT_TRUE(waitFor([&] { return picturesShown(*viewer()); }));
    // The job's picture (the input picture is not an artwork of the job).
    EXPECT_EQ(viewer()->bigImagePreview->getImagePicture().size(), QSize(72, 120));
}

INSTANTIATE_TEST_SUITE_P(Routes, JobToViewerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& route) {
                             return route.param ? "SelfHosted" : "Hosted";
                         });

} // namespace
} // namespace Tavelo::Testing
