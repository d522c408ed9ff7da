// The viewer's upscale command: the settings dialog for the shown artwork,
// its OK running the upscale job on the real servers, the size refusal, and
// the entries it is not offered on.

#include "screens/generate/form/PopupUpScale.h"
#include "screens_viewer/ViewerFixture.h"

#include <gtest/gtest.h>

namespace Tavelo::Testing {

namespace {

using State = AppManager::State;

class ViewerUpscaleTest : public ViewerFixture {
protected:
    void SetUp() override { startUp(); }

    // The dialog the command opened, started (its settings filled).
    PopupUpScale* openUpscale(UIEditArtworkScreen& screen) {
        screen.buttonUpScale->click();
        const QList<PopupUpScale*> dialogs = screen.findChildren<PopupUpScale*>();
        if (dialogs.isEmpty())
            return nullptr;
        engine->runFrames(1);
        return dialogs.last();
    }
};

TEST_F(ViewerUpscaleTest, TheCommandUpscalesTheShownArtworkWithTheDialogsSettings) {
    PromptConfig& stored = config(RequestType::UPSCALE);
    ASSERT_EQ(stored.scaleBy, 1) << "never upscaled";
    std::vector<Artwork> list = artworks(2, 576, 576);
    UIEditArtworkScreen* screen = openViewer(list, 1);
    ASSERT_TRUE(screen->buttonUpScale->interactable());

    // A scale is always chosen: with none, OK would keep 1 and enlarge nothing.
    PopupUpScale* dialog = openUpscale(*screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->toggleScaleBy2->isOn());
    EXPECT_FALSE(dialog->toggleScaleBy4->isOn());
    // 2304 × 2304 is over the limit both ways: refused as the upscale screen
    // refuses it, and the viewer stays.
    dialog->toggleScaleBy4->setIsOn(true);
    dialog->OnOk();
    EXPECT_EQ(notificationTexts(*screen->uiNotifications),
              QStringList{QStringLiteral("image size too large / Please use a smaller image or "
                                         "set scale by to lower value")});
    EXPECT_EQ(app->state(), State::EDITING_IMAGE);
    EXPECT_EQ(viewer(), screen);

    dialog = openUpscale(*screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->toggleScaleBy4->isOn()) << "the last choice was kept";
    dialog->toggleScaleBy2->setIsOn(true);
    dialog->sliderSteps->setValue(10);
    dialog->OnOk();
    EXPECT_EQ(app->state(), State::CREATING_IMAGE);
    const PromptConfig& job = *app->getPromptConfig(RequestType::UPSCALE);
    EXPECT_EQ(job.positive_prompt, QStringLiteral("a lighthouse at dusk, art1"));
    EXPECT_EQ(job.imageInputPath, DataFolder::path() + QStringLiteral("/art1.jpg"));
    EXPECT_EQ(job.scaleBy, 2);
    EXPECT_EQ(job.steps, 10);

    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();
    ASSERT_TRUE(runPaced([&] { return viewer() && picturesShown(*viewer()); }));
    ASSERT_EQ(app->previewArtworkList.size(), 1u);
    const Artwork& upscaled = app->previewArtworkList.front();
    EXPECT_EQ(QSize(upscaled.width, upscaled.height), QSize(1152, 1152));
    EXPECT_EQ(upscaled.promptConfig.requestType, RequestType::UPSCALE);
    EXPECT_EQ(upscaled.promptConfig.positive_prompt, QStringLiteral("a lighthouse at dusk, art1"));
}

TEST_F(ViewerUpscaleTest, OfferedOnResultsButNotOnABatchsGridOrTheInputPicture) {
    std::vector<Artwork> batch = artworks(5, 512, 512, 4);
    std::vector<Artwork> fromPicture = artworks(2);
    fromPicture[0].id.clear(); // the input picture an image-to-image job put first
    struct Case {
        const char* entry;
        const std::vector<Artwork>& list;
        int index;
        State state;
        bool offered;
    };
    for (const Case& row : {Case{"batch grid", batch, 0, State::EDITING_IMAGE, false},
                            Case{"batch result", batch, 1, State::EDITING_IMAGE, true},
                            Case{"input picture", fromPicture, 0, State::EDITING_IMAGE, false},
                            Case{"result of a picture", fromPicture, 1, State::EDITING_IMAGE, true},
                            Case{"gallery window", fromPicture, 0, State::BROWSING, true}}) {
        UIEditArtworkScreen* screen = openViewer(row.list, row.index, row.state);
        ASSERT_NE(screen, nullptr) << row.entry;
        EXPECT_EQ(screen->buttonUpScale->interactable(), row.offered) << row.entry;
        EXPECT_EQ(screen->buttonUpScale->color(),
                  QColor(row.offered ? screen->purpleHtml : screen->greyHtml))
            << row.entry;
        EXPECT_EQ(openUpscale(*screen) != nullptr, row.offered) << row.entry;
        scenes->loadScene(AppManager::LOGIN_SCREEN);
    }
}

} // namespace

} // namespace Tavelo::Testing
