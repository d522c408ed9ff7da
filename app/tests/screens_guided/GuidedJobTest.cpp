// Guided themes' jobs from their last panel to pictures painted by
// diffusion-preview behind tavelo-cloud, with the values each theme fixes.

#include "screens/generate/GenerateScenes.h"
#include "screens_guided/GuidedFixture.h"
#include "support/FakeGalleryBridge.h"
#include "support/PipelineFixture.h"

namespace Tavelo::Testing {
namespace {

class GuidedJobTest : public PipelineFixture {
protected:
    GuidedJobTest() {
        SceneRegistry::clear();
        registerGenerateScenes();
    }
    ~GuidedJobTest() override { SceneRegistry::clear(); }

    // The guided screen on `theme`'s first panel, with a picture picked when
    // the theme starts from one.
    UIGenerateScreenGuidedMode* choose(UIButton* UIGenerateScreenGuidedMode::*theme,
                                       std::optional<QSize> picture = std::nullopt) {
        scenes->loadScene(AppManager::GENERATE_SCREEN_GUIDEDMODE);
        auto* screen = qobject_cast<UIGenerateScreenGuidedMode*>(
            scenes->controller(AppManager::GENERATE_SCREEN_GUIDEDMODE));
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        engine->runFrames(2);
        (screen->*theme)->click();
        if (picture) {
            gallery.file = galleryPicture(galleryFolder, QStringLiteral("pick.png"), *picture);
            screen->buttonAddImage->click();
        }
        return screen;
    }
    // Next on every panel, Generate on the last; the record the pipeline
    // sent once the job has ended well.
    Json generateThrough(UIGenerateScreenGuidedMode* screen) {
        for (int i = 0; i < screen->steps.size(); ++i)
            for (GuidedModeStep* step : screen->steps)
                if (step->active()) {
                    step->buttonNext->click();
                    break;
                }
        return sentRecord();
    }

    FakeGalleryBridge gallery;
    QTemporaryDir galleryFolder;
};

TEST_F(GuidedJobTest, TextPoseAndAvatarThemesReachTheBackEndWithTheirFixedValues) {
    ASSERT_NO_FATAL_FAILURE(startServers(true));
    ASSERT_NO_FATAL_FAILURE(bringUp());

    UIGenerateScreenGuidedMode* screen =
        choose(&UIGenerateScreenGuidedMode::button_ai_girlfriend_photo);
    ASSERT_TRUE(screen);
    screen->SetPromptText(QStringLiteral("a woman reading in a sunlit cafe"));
    screen->toggleBatchSize1->setIsOn(true);
    Json record = generateThrough(screen);
    EXPECT_NE(record["prompt"].get<std::string>().find("a woman reading in a sunlit cafe"),
              std::string::npos);
    EXPECT_EQ(record["batch_size"], 1);
    EXPECT_EQ(app->outputTextureList.size(), 1u);

    // Whatever the pose screen stored: one picture, depth, the open pose
    // model at full weight over the whole run.
    PromptConfig& pose = config(RequestType::POSE);
    pose.controlnet_useDepth = false;
    pose.controlnet_weight = 0.4f;
    pose.controlnet_endStep = 0.5f;
    pose.batch_size = 4;
    pose.save();
    screen = choose(&UIGenerateScreenGuidedMode::button_copy_pose, QSize(64, 96));
    ASSERT_TRUE(screen);
    record = generateThrough(screen);
    EXPECT_EQ(record["batch_size"], 1);
    EXPECT_EQ(record["width"], 64);
    EXPECT_EQ(record["height"], 96);
    const Json& units = record["alwayson_scripts"]["controlnet"]["args"];
    ASSERT_EQ(units.size(), 2u) << dumpJson(record["alwayson_scripts"]);
    EXPECT_EQ(units[0]["module"], "openpose");
    EXPECT_EQ(units[1]["module"], "depth_leres++");
    for (const Json& unit : units) {
        EXPECT_DOUBLE_EQ(unit["weight"].get<double>(), 1);
        EXPECT_DOUBLE_EQ(unit["guidance_start"].get<double>(), 0);
        EXPECT_DOUBLE_EQ(unit["guidance_end"].get<double>(), 1);
    }

    screen = choose(&UIGenerateScreenGuidedMode::button_my_avatar_anime, QSize(80, 48));
    ASSERT_TRUE(screen);
    screen->toggleBatchSize4->setIsOn(true);
    const double denoise = screen->sliderDenoise->value() / 10.0;
    record = generateThrough(screen);
    EXPECT_EQ(record["init_images"].size(), 1u);
    EXPECT_EQ(record["batch_size"], 1);
    EXPECT_EQ(record["width"], 80);
    EXPECT_DOUBLE_EQ(record["denoising_strength"].get<double>(), denoise);
    EXPECT_EQ(app->guidedMode(), UIGenerateScreenGuidedMode::NONE);

    EXPECT_TRUE(waitForUploads());
    EXPECT_TRUE(waitFor([] { return Engine::pendingOperations() == 0; }));
}

} // namespace
} // namespace Tavelo::Testing
