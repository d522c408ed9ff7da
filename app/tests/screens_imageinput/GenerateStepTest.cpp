// Each picture mode's generate step: its refusals, what it writes into the
// configuration before the shared step saves it, the pose table, the
// upscale size rule, the mask editor's hand-over and the upscale dialog.

#include "screens/generate/form/PopupUpScale.h"
#include "screens/generate/form/PosePreprocessors.h"
#include "screens/generate/form/UIGenerateScreenImg2Img.h"
#include "screens/generate/form/UIGenerateScreenInpaint.h"
#include "screens/generate/form/UIGenerateScreenPose.h"
#include "screens/generate/form/UIGenerateScreenUpscale.h"
#include "support/ImageInputFixture.h"

namespace Tavelo::Testing {
namespace {

// Adds nothing to the shared fixture beyond a suite name. The tests read what the fixture gathers:
// `generated` lists the request types of the jobs started, and storedConfig() returns the saved
// text of a mode's configuration.
class GenerateStepTest : public ImageInputFixture {};

TEST_F(GenerateStepTest, ModesRefuseWithoutTheirPictures) {
    struct Case {
        const char* scene;
        const char* message;
    } cases[] = {{"GenerateScreenImg2Img", "image not found: Please add image and mask"},
                 {"GenerateScreenPose", "image not found: Please add image and mask"},
                 {"GenerateScreenInpaint", "image not found: Please add image and mask"},
                 {"GenerateScreenUpscale", "image not found: Please add an image"}};
    // Opening by scene name through the common base class is enough here, because the generate
    // button and the notification belong to all four screens. The message names a mask even for
    // the modes that take none; upscaling has its own wording.
    for (const Case& c : cases) {
        auto* screen = open<UIGenerateScreenImageInput>(QString::fromLatin1(c.scene));
        screen->buttonGenerate->click();
        EXPECT_EQ(lastNotification(screen), QString::fromLatin1(c.message)) << c.scene;
    }
    // Inpainting with a picture but no mask yet: the picture shows, unmasked.
    auto* inpaint = open<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT);
    // The path goes straight into the configuration rather than through a pick, so the screen
    // learns of it at the RefreshImageInput() call.
    configOf(RequestType::INPAINT).imageInputPath =
        galleryPicture(galleryFolder, "in.png", {64, 64});
    inpaint->RefreshImageInput();
    EXPECT_TRUE(inpaint->imageInput->visible());
    EXPECT_FALSE(inpaint->imageMask->visible());
    inpaint->buttonGenerate->click();
    EXPECT_EQ(lastNotification(inpaint),
              QStringLiteral("image not found: Please add image and mask"));
    // Checked once at the end for all the clicks above: a refusal must not start a job in any
    // mode, nor when just the mask is missing.
    EXPECT_TRUE(generated.empty());
}

TEST_F(GenerateStepTest, InpaintingHandsThePickToTheMaskEditorAndGeneratesWithTheMask) {
    auto* screen = open<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT);
    // The pick has two effects checked here: it tries to load the mask editor's scene, and it
    // previews the picture at its limited size, 1500 wide coming down to 1024.
    pick(screen, galleryPicture(galleryFolder, "photo.png", {1500, 1000}));
    // The editor comes with its own module; until it is registered the
    // load is the registry's error.
    EXPECT_TRUE(log.texts(Log::Level::Error)
                    .contains("Scene 'InpaintScreen' couldn't be loaded because it has not been "
                              "added to the scene registry"));
    EXPECT_EQ(AppManager::instance()->previewArtworkList.at(0).width, 1024);

    screen = open<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT);
    // A reference to the live configuration, so what the generate step writes can be read through
    // it further down without fetching it again.
    PromptConfig& inpaint = configOf(RequestType::INPAINT);
    inpaint.imageInputPath = galleryPicture(galleryFolder, "input.png", {120, 80});
    inpaint.imageMaskPath = galleryPicture(galleryFolder, "mask.png", {120, 80}, Qt::white);
    inpaint.denoise_strength = 0.3f;
    inpaint.inpaint_full_res = true;
    screen->RefreshImageInput();
    screen->PopulateAdvancedSettings();
    // The denoise slider counts in tenths on this screen: a stored 0.3 shows as 3, and the 7.5 set
    // below is written back as 0.75.
    EXPECT_FLOAT_EQ(screen->sliderDenoise->value(), 3);
    EXPECT_TRUE(screen->toogleFillAreaWholeImage->isOn());
    EXPECT_FALSE(screen->toogleFillAreaMaskOnly->isOn());
    EXPECT_TRUE(screen->imageMask->visible());

    screen->sliderDenoise->setValue(7.5);
    // Turning this toggle on must also end the whole-image choice. The configuration holds both as
    // one flag, true for the whole image and false for the mask only, and the click has to turn it
    // false.
    screen->toogleFillAreaMaskOnly->setIsOn(true);
    screen->buttonGenerate->click();
    ASSERT_EQ(generated, std::vector{RequestType::INPAINT});
    // The job's size comes from the input picture, 120 by 80, and not from any size the
    // configuration held before.
    EXPECT_EQ(QSize(inpaint.width, inpaint.height), QSize(120, 80));
    EXPECT_FLOAT_EQ(inpaint.denoise_strength, 0.75f);
    EXPECT_FALSE(inpaint.inpaint_full_res);
    // The stored text must equal the live configuration after all the changes, which shows that
    // the mode's values were written before the save and not after it.
    EXPECT_EQ(storedConfig(RequestType::INPAINT), inpaint.Serialize());

    screen->buttonEditImage->click();
    // The count is two because the log still holds the error from the pick at the start of the
    // test; the edit button adds the second by asking for the same scene.
    EXPECT_EQ(log.texts(Log::Level::Error)
                  .count(QStringLiteral(
                      "Scene 'InpaintScreen' couldn't be loaded because it has not been added to "
                      "the scene registry")),
              2);
}

TEST_F(GenerateStepTest, ImageToImageTakesThePictureSizeAndTheDenoise) {
    auto* screen = open<UIGenerateScreenImg2Img>(AppManager::GENERATE_SCREEN_IMG2IMG);
    // No size buttons exist on this screen, since the picture decides the size. A side of 300 by
    // 500 is within the limit, so the job takes it unscaled.
    EXPECT_TRUE(screen->sizeButtonList.isEmpty());
    pick(screen, galleryPicture(galleryFolder, "tall.png", {300, 500}));
    screen->sliderDenoise->setValue(4);
    screen->buttonGenerate->click();
    ASSERT_EQ(generated, std::vector{RequestType::IMG2IMG});
    const PromptConfig& img2img = configOf(RequestType::IMG2IMG);
    EXPECT_EQ(QSize(img2img.width, img2img.height), QSize(300, 500));
    EXPECT_FLOAT_EQ(img2img.denoise_strength, 0.4f);
    // The pick alone leaves the stored configuration as it was; it is the generate step that saves
    // the path of the shared input file.
    EXPECT_TRUE(storedConfig(RequestType::IMG2IMG).contains("tmpImageInput.jpg"));
}

TEST_F(GenerateStepTest, PoseModulesMapBothWays) {
    const QStringList names{"openpose", "openpose_faceonly", "openpose_face", "openpose_hand",
                            "openpose_full"};
    for (int index = 0; index < names.size(); ++index) {
        EXPECT_EQ(PosePreprocessors::nameOfIndex(index), names[index]);
        EXPECT_EQ(PosePreprocessors::indexOfName(names[index]), index);
    }
    // An index past either end of the table, 5 or -1, falls back to the first name instead of
    // reading outside the list.
    EXPECT_EQ(PosePreprocessors::nameOfIndex(5), QStringLiteral("openpose"));
    EXPECT_EQ(PosePreprocessors::nameOfIndex(-1), QStringLiteral("openpose"));

    PromptConfig& pose = configOf(RequestType::POSE);
    // "depth" is not a name in the table, so the dropdown has to show entry 0. The values are set
    // before the screen opens because it fills its controls from the configuration as it comes up.
    pose.controlnet_pose_module = QStringLiteral("depth");
    pose.controlnet_weight = 1.4f;
    pose.controlnet_startStep = 0.2f;
    pose.controlnet_endStep = 0.8f;
    pose.controlnet_useDepth = false;
    auto* screen = open<UIGenerateScreenPose>(AppManager::GENERATE_SCREEN_POSE);
    EXPECT_EQ(screen->dropdownPosePreprocessor->value(), 0);
    EXPECT_FLOAT_EQ(screen->sliderWeight->value(), 1.4f);
    EXPECT_FLOAT_EQ(screen->sliderStartStep->value(), 0.2f);
    EXPECT_FLOAT_EQ(screen->sliderEndStep->value(), 0.8f);
    EXPECT_FALSE(screen->toggleDepgthPreprocessor->isOn());

    pick(screen, galleryPicture(galleryFolder, "dancer.png", {256, 384}));
    // Entry 3 is "openpose_hand" in the table above. The start step is left alone on purpose, so
    // the job must still carry the 0.2 it was opened with.
    screen->dropdownPosePreprocessor->setValue(3);
    screen->toggleDepgthPreprocessor->setIsOn(true);
    screen->sliderWeight->setValue(0.6f);
    screen->buttonGenerate->click();
    ASSERT_EQ(generated, std::vector{RequestType::POSE});
    EXPECT_EQ(pose.controlnet_pose_module, QStringLiteral("openpose_hand"));
    EXPECT_TRUE(pose.controlnet_useDepth);
    EXPECT_FLOAT_EQ(pose.controlnet_weight, 0.6f);
    EXPECT_FLOAT_EQ(pose.controlnet_startStep, 0.2f);
    EXPECT_EQ(QSize(pose.width, pose.height), QSize(256, 384));

    // Either end of the window moved past the other takes it along: no job
    // has its end before its start.
    screen->sliderStartStep->setValue(0.9f);
    EXPECT_FLOAT_EQ(screen->sliderEndStep->value(), 0.9f);
    // The start stands at 0.9 from the step before, so moving the end down to 0.3 has to pull the
    // start down to 0.3 as well.
    screen->sliderEndStep->setValue(0.3f);
    EXPECT_FLOAT_EQ(screen->sliderStartStep->value(), 0.3f);
    screen->buttonGenerate->click();
    // Both ends are at 0.3 by now, and an empty window is allowed; that is why the comparison
    // accepts equality.
    EXPECT_LE(pose.controlnet_startStep, pose.controlnet_endStep);
}

TEST_F(GenerateStepTest, UpscaleRefusesResultsTooLargeBothWays) {
    auto* screen = open<UIGenerateScreenUpscale>(AppManager::GENERATE_SCREEN_UPSCALE);
    pick(screen, galleryPicture(galleryFolder, "big.png", {1200, 900}));
    PromptConfig& upscale = configOf(RequestType::UPSCALE);
    upscale.width = 512;
    // Taken before the refused click and compared after it: a refusal must leave the stored
    // configuration untouched, not just skip the job.
    const QString stored = storedConfig(RequestType::UPSCALE);

    // Scale 4 would make 4800 × 3600 of the picture, too large on both sides, and is refused. One
    // side over the limit is not enough, as the scale of 2 below shows.
    screen->toogleScaleBy4->setIsOn(true);
    screen->buttonGenerate->click();
    EXPECT_TRUE(generated.empty());
    EXPECT_EQ(lastNotification(screen),
              QStringLiteral("image size too large: Please use a smaller image or set scale by "
                             "to lower value"));
    EXPECT_EQ(storedConfig(RequestType::UPSCALE), stored);

    screen->toogleScaleBy2->setIsOn(true); // 2400 × 1800: only the width is over
    // Here the denoise slider counts in hundredths, so 35 becomes 0.35, unlike the tenths of the
    // inpainting and image-to-image screens.
    screen->sliderDenoise->setValue(35);
    screen->buttonGenerate->click();
    ASSERT_EQ(generated, std::vector{RequestType::UPSCALE});
    EXPECT_EQ(upscale.scaleBy, 2);
    EXPECT_FLOAT_EQ(upscale.denoise_strength, 0.35f);
    EXPECT_EQ(upscale.width, 512) << "the size stays the configuration's";

    // Opening the screen again shows the way back: 0.35 returns to 35 on the slider and the scale
    // of 2 to its own toggle.
    screen = open<UIGenerateScreenUpscale>(AppManager::GENERATE_SCREEN_UPSCALE);
    EXPECT_FLOAT_EQ(screen->sliderDenoise->value(), 35);
    EXPECT_TRUE(screen->toogleScaleBy2->isOn());
    EXPECT_FALSE(screen->toogleScaleBy4->isOn());
}

TEST_F(GenerateStepTest, UpscaleDialogFillsFromTheStoredSettingsAndTakesTheShownArtwork) {
    auto* screen = open<UIGenerateScreenUpscale>(AppManager::GENERATE_SCREEN_UPSCALE);
    PromptConfig& upscale = configOf(RequestType::UPSCALE);
    upscale.scaleBy = 4;
    upscale.denoise_strength = 0.125f; // 2.5 steps of 0.05: halves go to the even 2
    upscale.cfg = 7.25f;               // 14.5 halves: to 14
    upscale.steps = 30;
    upscale.sampler_index = AiData::SAMPLERS.value(2);

    // The settings the shown artwork was made with. They belong to a text-to-image request, so the
    // result must take the prompt from here but change the request type to upscaling.
    PromptConfig made(RequestType::TXT2IMG);
    made.positive_prompt = QStringLiteral("a red boat");
    made.width = 640;
    AppManager::instance()->previewArtworkList.assign(
        1,
        Artwork(QStringLiteral("id1"), {}, {}, QDateTime::currentDateTimeUtc(), 640, 512, {},
                QStringLiteral("file://") + dataDir.filePath("image_1.jpg"), {}, 7, made, false));
    AppManager::instance()->previewArtworkIndex = 0;

    PopupUpScale* popup = PopupUpScale::OfferFromViewer(screen, screen->startJob);
    // The dialog gets a few frames to come up before its controls are read.
    engine->runFrames(2);
    EXPECT_TRUE(popup->toggleScaleBy4->isOn());
    EXPECT_FLOAT_EQ(popup->sliderDenoise->value(), 2);
    EXPECT_FLOAT_EQ(popup->sliderCfgScale->value(), 14);
    EXPECT_FLOAT_EQ(popup->sliderSteps->value(), 30);
    EXPECT_EQ(popup->dropdownSampler->value(), 2);

    popup->toggleScaleBy2->setIsOn(true);
    popup->sliderDenoise->setValue(6);
    popup->sliderCfgScale->setValue(15);
    // Restoring puts the toggle back on 4, so the edits are made a second time below; otherwise OK
    // would not store them.
    popup->OnRestoreDefault();
    EXPECT_TRUE(popup->toggleScaleBy4->isOn());
    popup->toggleScaleBy2->setIsOn(true);
    popup->sliderDenoise->setValue(6);
    popup->sliderCfgScale->setValue(15);
    popup->OnOk();

    // The result is a blend: the prompt comes from the artwork's own settings, while scale,
    // denoise, CFG, steps and sampler come from the dialog. Steps and sampler were not edited and
    // keep the stored 30 and entry 2.
    const PromptConfig& result = configOf(RequestType::UPSCALE);
    EXPECT_EQ(result.positive_prompt, QStringLiteral("a red boat"));
    EXPECT_EQ(result.requestType, RequestType::UPSCALE);
    EXPECT_EQ(result.batch_size, 1);
    EXPECT_EQ(result.scaleBy, 2);
    // Six slider steps of 0.05 make 0.3. The tolerance is there because the float result need not
    // equal the double 0.3 exactly.
    EXPECT_NEAR(result.denoise_strength, 0.3, 1e-6);
    EXPECT_EQ(result.cfg, 7); // 7.5 truncated
    EXPECT_EQ(result.steps, 30);
    EXPECT_EQ(result.sampler_index, AiData::SAMPLERS.value(2));
    EXPECT_EQ(result.imageInputPath, dataDir.filePath("image_1.jpg"));
    EXPECT_EQ(storedConfig(RequestType::UPSCALE), result.Serialize());
    // The viewer's offer starts the upscale job on OK.
    EXPECT_EQ(generated, std::vector{RequestType::UPSCALE});
}

} // namespace
} // namespace Tavelo::Testing
