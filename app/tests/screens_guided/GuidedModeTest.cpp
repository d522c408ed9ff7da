// Guided mode through its controller: the chooser, each theme's panels,
// resuming where the user left, the refusals and the values a theme fixes.

#include "screens_guided/GuidedFixture.h"

namespace Tavelo::Testing {
namespace {

// Takes the fixture's default start-up, so the app is already running when a test body begins.
class GuidedModeTest : public GuidedFixture {};

// One theme with what choosing it must lead to. The button is a pointer to member because each
// test opens its own screen and applies it there with ->*.
struct ThemeCase {
    MODE theme;
    UIButton* UIGenerateScreenGuidedMode::*button;
    RequestType requestType;
    // Also the total in the "Step 1/3" label and the bound of the walk, so a theme that gains or
    // loses a panel needs its row changed here.
    int stepCount;
};

const ThemeCase THEMES[] = {
    {MODE::AI_GIRLFIREND_PHOTO, &UIGenerateScreenGuidedMode::button_ai_girlfriend_photo,
     RequestType::TXT2IMG, 3},
    {MODE::AI_GIRLFRIEND_ANIME, &UIGenerateScreenGuidedMode::button_ai_girlfriend_anime,
     RequestType::TXT2IMG, 3},
    {MODE::MY_AVATAR_ANIME, &UIGenerateScreenGuidedMode::button_my_avatar_anime,
     RequestType::IMG2IMG, 4},
    {MODE::COPY_POSE, &UIGenerateScreenGuidedMode::button_copy_pose, RequestType::POSE, 4},
    {MODE::CHANGE_FACE, &UIGenerateScreenGuidedMode::button_change_face, RequestType::INPAINT, 4},
    {MODE::CHANGE_CLOTH, &UIGenerateScreenGuidedMode::button_change_cloth, RequestType::INPAINT, 4},
};

TEST_F(GuidedModeTest, AFreshInstallAndAnyStoredThemeOutsideTheTableShowTheChooser) {
    EXPECT_EQ(AppManager::instance()->GetDefaultGenerationScreen(),
              AppManager::GENERATE_SCREEN_GUIDEDMODE);
    for (int stored : {0, 7, -1}) {
        AppManager::instance()->setGuidedMode(stored);
        // A step other than 0, so that the check below shows the step is reset together with the
        // unknown theme.
        AppManager::instance()->setGuidedModeStepIndex(2);
        UIGenerateScreenGuidedMode* screen = openGuided();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(showsChooser(screen)) << stored;
        EXPECT_EQ(screen->requestType, RequestType::TXT2IMG);
        EXPECT_EQ(storedTheme(), MODE::NONE);
        EXPECT_EQ(storedStep(), 0);
    }
}

TEST_F(GuidedModeTest, EachThemeLeadsStepByStepToGenerateAndBackToTheChooser) {
    // The photo themes' first panels wait for a photo: each has one.
    for (RequestType type : {RequestType::IMG2IMG, RequestType::POSE, RequestType::INPAINT})
        configOf(type).imageInputPath =
            galleryPicture(galleryFolder, QStringLiteral("photo.jpg"), {64, 64});
    // Each round ends on the chooser with theme and step cleared, which is what lets the next
    // round's openGuided() start from the chooser again.
    for (const ThemeCase& theme : THEMES) {
        SCOPED_TRACE(int(theme.theme));
        UIGenerateScreenGuidedMode* screen = openGuided();
        ASSERT_TRUE(screen);
        (screen->*theme.button)->click();
        EXPECT_EQ(storedTheme(), theme.theme);
        EXPECT_EQ(screen->requestType, theme.requestType);
        EXPECT_EQ(screen->steps.size(), theme.stepCount);
        EXPECT_FALSE(screen->viewChooseAction->active());
        EXPECT_EQ(screen->checkpointStrip->requestType, theme.requestType);

        for (int i = 0; i < theme.stepCount; ++i) {
            GuidedModeStep* step = shownStep(screen);
            ASSERT_TRUE(step);
            // The shown panel must be the very object in the screen's step list, so order counts
            // as well as number.
            EXPECT_EQ(step, screen->steps[i]);
            EXPECT_EQ(step->textStep->text(),
                      QStringLiteral("Step %1/%2").arg(i + 1).arg(theme.stepCount));
            EXPECT_EQ(step->textButtonNextText->text(), i + 1 == theme.stepCount
                                                            ? QStringLiteral("Generate")
                                                            : QStringLiteral("Next"));
            EXPECT_FALSE(step->textTitle->text().isEmpty());
            EXPECT_EQ(storedStep(), i);
            // No Next on the last panel: it would start a job, and the check at the end expects
            // that none was generated.
            if (i + 1 < theme.stepCount)
                next(screen);
        }
        // Back walks down again; on the first panel it leaves the theme.
        for (int i = theme.stepCount - 1; i > 0; --i) {
            // With three panels the walk starts at index 2, and the stored step goes to 1 and then
            // 0. The Back after the loop is the one that leaves the theme.
            shownStep(screen)->buttonBack->click();
            EXPECT_EQ(storedStep(), i - 1);
            EXPECT_EQ(shownStep(screen), screen->steps[i - 1]);
        }
        shownStep(screen)->buttonBack->click();
        EXPECT_TRUE(showsChooser(screen));
        EXPECT_EQ(storedTheme(), MODE::NONE);
        EXPECT_EQ(storedStep(), 0);
    }
    EXPECT_TRUE(generated.empty());
}

TEST_F(GuidedModeTest, LeavingAndComingBackResumesTheThemeAtItsStep) {
    configOf(RequestType::POSE).imageInputPath =
        galleryPicture(galleryFolder, QStringLiteral("pose.jpg"), {64, 96});
    UIGenerateScreenGuidedMode* screen = openGuided();
    screen->button_copy_pose->click();
    // Two clicks from index 0 reach index 2, which the label counts from one as "Step 3/4".
    next(screen, 2);
    AppManager::instance()->LoadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    // The other scene has to take over first; reopening at once would not test a real return.
    engine->runFrames(2);

    // The old pointer belongs to the scene that was left, so it is replaced before anything is
    // checked.
    screen = openGuided();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->viewChooseAction->active());
    EXPECT_EQ(screen->requestType, RequestType::POSE);
    EXPECT_EQ(shownStep(screen), screen->steps_copy_pose[2]);
    EXPECT_EQ(shownStep(screen)->textStep->text(), QStringLiteral("Step 3/4"));

    // A stored step past the theme's end (an older, longer theme) shows its
    // last panel rather than none.
    AppManager::instance()->setGuidedModeStepIndex(9);
    screen = open<UIGenerateScreenGuidedMode>(AppManager::GENERATE_SCREEN_GUIDEDMODE);
    // The stored 9 is beyond the four panels of this theme, so index 3 is expected.
    EXPECT_EQ(shownStep(screen), screen->steps_copy_pose.last());
}

TEST_F(GuidedModeTest, TheMaskEditorReturnsToTheStepItWasOpenedFrom) {
    AppManager::instance()->setIsGuidedMode(true);
    UIGenerateScreenGuidedMode* screen = openGuided();
    screen->button_change_face->click();
    gallery.file = galleryPicture(galleryFolder, QStringLiteral("face.jpg"), {120, 90});
    screen->buttonAddImageInpaint->click(); // a pick goes straight to the editor
    screen = paintMaskAndFinish();
    ASSERT_TRUE(screen);
    // The editor was opened from the first panel, so index 0 is expected; the second trip below
    // starts from index 3, which shows that the step is really remembered and not just reset.
    EXPECT_EQ(shownStep(screen), screen->steps_change_face[0]);
    EXPECT_TRUE(screen->imageInputHolderInpaint->active());
    EXPECT_TRUE(screen->imageMaskInpaint->visible());
    EXPECT_EQ(screen->textSizeInpaint->text(), QStringLiteral("Image Size: 120x90"));
    EXPECT_FALSE(screen->imageInputHolder->active()); // the other area stays empty

    next(screen, 3);
    screen->buttonEditImageInpaint->click();
    screen = paintMaskAndFinish();
    ASSERT_TRUE(screen);
    EXPECT_EQ(storedTheme(), MODE::CHANGE_FACE);
    EXPECT_EQ(shownStep(screen), screen->steps_change_face[3]);

    // Clearing drops the picture and its mask together and shrinks the area to its empty height; a
    // mask left behind would belong to no picture.
    screen->buttonClearImageInpaint->click();
    EXPECT_FALSE(screen->imageInputHolderInpaint->active());
    EXPECT_FALSE(configOf(RequestType::INPAINT).imageInputPath);
    EXPECT_FALSE(configOf(RequestType::INPAINT).imageMaskPath);
    EXPECT_EQ(screen->imageInputViewInpaint->height(),
              UIGenerateScreenImageInput::EMPTY_AREA_HEIGHT);
}

// Without its photo a photo theme goes no further than its first panel,
// which says why; with a photo but no mask, the repainting job is refused.
TEST_F(GuidedModeTest, APictureThemeGoesNoFurtherWithoutItsPictureAndNoJobLacksItsMask) {
    struct Case {
        MODE theme;
        UIButton* UIGenerateScreenGuidedMode::*button;
        // False leaves the theme without a picture, so Next is blocked on the first panel. True
        // supplies the picture but no mask, so the walk gets through and the refusal comes at
        // Generate.
        bool withPictureButNoMask;
    };
    const Case cases[] = {
        {MODE::MY_AVATAR_ANIME, &UIGenerateScreenGuidedMode::button_my_avatar_anime, false},
        {MODE::COPY_POSE, &UIGenerateScreenGuidedMode::button_copy_pose, false},
        {MODE::CHANGE_CLOTH, &UIGenerateScreenGuidedMode::button_change_cloth, false},
        {MODE::CHANGE_CLOTH, &UIGenerateScreenGuidedMode::button_change_cloth, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.theme));
        // Configurations outlast a round, so pictures and masks are cleared for each request type
        // before the case sets up its own.
        for (RequestType type : ALL_REQUEST_TYPES) {
            configOf(type).imageInputPath.reset();
            configOf(type).imageMaskPath.reset();
        }
        if (c.withPictureButNoMask)
            configOf(RequestType::INPAINT).imageInputPath =
                galleryPicture(galleryFolder, QStringLiteral("only.jpg"), {64, 64});
        UIGenerateScreenGuidedMode* screen = openGuided();
        (screen->*c.button)->click();
        EXPECT_EQ(shownStep(screen)->buttonNext->interactable(), c.withPictureButNoMask);
        EXPECT_EQ(shownStep(screen)->textNextBlocked->visible(), !c.withPictureButNoMask);
        // As many clicks as there are panels: with four, three reach the last and the fourth asks
        // for the job. Where Next is blocked, the same clicks must change nothing.
        next(screen, int(screen->steps.size()));
        EXPECT_TRUE(generated.empty());
        if (c.withPictureButNoMask) {
            EXPECT_EQ(lastNotification(screen),
                      QStringLiteral("image not found: Please add image and mask"));
            // A refused job still ends the theme, so guided mode opens on the chooser afterwards.
            EXPECT_EQ(storedTheme(), MODE::NONE);
            EXPECT_TRUE(showsChooser(openGuided()));
        } else {
            EXPECT_EQ(storedStep(), 0);
            EXPECT_EQ(storedTheme(), c.theme);
        }
    }
}

TEST_F(GuidedModeTest, NextWaitsForThePhotoAndComesBackOffWhenItIsCleared) {
    configOf(RequestType::IMG2IMG).imageInputPath.reset();
    UIGenerateScreenGuidedMode* screen = openGuided();
    screen->button_my_avatar_anime->click();
    // Kept across Next and Back: the scene is not reloaded in this test, so the first panel stays
    // the same object.
    GuidedModeStep* first = shownStep(screen);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->buttonNext->interactable());
    pick(screen, galleryPicture(galleryFolder, QStringLiteral("me.jpg"), {80, 120}));
    EXPECT_TRUE(first->buttonNext->interactable());
    EXPECT_FALSE(first->textNextBlocked->visible());
    next(screen);
    EXPECT_EQ(storedStep(), 1);
    shownStep(screen)->buttonBack->click();
    screen->buttonClearImage->click();
    EXPECT_FALSE(first->buttonNext->interactable());
    EXPECT_TRUE(first->textNextBlocked->visible());
}

// A person theme advises a portrait of one person: it starts there, and the
// text screen's own shape and count come back when the theme is left.
TEST_F(GuidedModeTest, APersonThemeStartsOnAPortraitOfOnePicture) {
    PromptConfig& text = configOf(RequestType::TXT2IMG);
    // A square and a count of four differ from what the theme sets, so both the change and the
    // later return can be seen.
    text.width = text.height = 512;
    text.batch_size = 4;
    text.save();
    UIGenerateScreenGuidedMode* screen = openGuided();
    screen->button_ai_girlfriend_photo->click();
    // Two clicks lead to the third and last panel of this theme, which is why three Backs are
    // needed below to reach the chooser.
    next(screen, 2);
    const QSizeF portrait = AppManager::getImageSize(AppManager::ImageSize::SIZE_PORTRAIT);
    EXPECT_EQ(text.width, int(portrait.width()));
    EXPECT_EQ(text.height, int(portrait.height()));
    EXPECT_TRUE(screen->sizeButtonList[1]->selected());
    EXPECT_TRUE(screen->toggleBatchSize1->isOn());

    for (int step = 0; step < 3; ++step)
        shownStep(screen)->buttonBack->click();
    EXPECT_TRUE(showsChooser(screen));
    EXPECT_EQ(configOf(RequestType::TXT2IMG).width, 512);
    EXPECT_EQ(configOf(RequestType::TXT2IMG).batch_size, 4);
}

TEST_F(GuidedModeTest, AThemeFixesItsValuesForTheJobButNotForTheStoredConfiguration) {
    // What the pose screen stored earlier; the guided pose job overrides it.
    PromptConfig& pose = configOf(RequestType::POSE);
    // Each of these differs from the value the theme fixes, so a setting that was not overridden
    // would show up in the checks on the job.
    pose.controlnet_useDepth = false;
    pose.controlnet_pose_module = QStringLiteral("canny");
    pose.controlnet_weight = 0.3f;
    pose.controlnet_startStep = 0.2f;
    pose.controlnet_endStep = 0.7f;
    pose.save();

    UIGenerateScreenGuidedMode* screen = openGuided();
    screen->button_copy_pose->click();
    pick(screen, galleryPicture(galleryFolder, QStringLiteral("pose.jpg"), {96, 160}));
    EXPECT_TRUE(screen->imageInputHolder->active());
    // Four is chosen in the form but the job must run with one, while the 31 steps set next must
    // reach the job unchanged.
    screen->toggleBatchSize4->setIsOn(true);
    screen->sliderSteps->setValue(31);
    next(screen, 3);
    screen->GenerateFromLastStep();

    ASSERT_EQ(generated, std::vector<RequestType>{RequestType::POSE});
    EXPECT_EQ(storedTheme(), MODE::NONE);
    // The reference is to the live configuration, which holds the job's values now; the saved copy
    // is read separately further down.
    EXPECT_EQ(pose.batch_size, 1);
    EXPECT_TRUE(pose.controlnet_useDepth);
    EXPECT_EQ(pose.controlnet_pose_module, QStringLiteral("openpose"));
    EXPECT_FLOAT_EQ(pose.controlnet_weight, 1);
    EXPECT_FLOAT_EQ(pose.controlnet_startStep, 0);
    EXPECT_FLOAT_EQ(pose.controlnet_endStep, 1);
    // Width and height come from the picked picture, 96x160.
    EXPECT_EQ(pose.width, 96);
    EXPECT_EQ(pose.height, 160);
    EXPECT_EQ(pose.steps, 31);
    // Saved before the fixed values: the form's choices, the earlier pose.
    const auto stored = parseJson(storedConfig(RequestType::POSE).toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["batch_size"], 4);
    EXPECT_EQ((*stored)["steps"], 31);
    EXPECT_EQ((*stored)["controlnet_pose_module"], "canny");
    EXPECT_EQ((*stored)["controlnet_useDepth"], false);
}

TEST_F(GuidedModeTest, ATextThemeAddsItsPromptToTheHistory) {
    UIGenerateScreenGuidedMode* screen = openGuided();
    screen->button_ai_girlfriend_anime->click();
    next(screen);
    screen->SetPromptText(QStringLiteral("a girl with silver hair under cherry blossoms"));
    next(screen);
    screen->toggleClipSkip1->setIsOn(true);
    // This is the third and last panel, so Next acts as Generate.
    shownStep(screen)->buttonNext->click();

    ASSERT_EQ(generated, std::vector<RequestType>{RequestType::TXT2IMG});
    // An ASSERT, because last() must not be called on an empty list. Index 0 is the history as it
    // stood when the first job was generated, so the prompt has to be added before that.
    ASSERT_FALSE(historyWhenGenerated[0].isEmpty());
    EXPECT_EQ(historyWhenGenerated[0].last(),
              QStringLiteral("a girl with silver hair under cherry blossoms"));
    EXPECT_EQ(configOf(RequestType::TXT2IMG).clip_skip, 1);
}

} // namespace
} // namespace Tavelo::Testing
