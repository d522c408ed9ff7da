// Each picture mode's job from its screen's generate button to pictures
// painted by diffusion-preview behind tavelo-cloud, with the record the
// mode asks for.

#include "screens/generate/GenerateScenes.h"
#include "screens/generate/form/UIGenerateScreenInpaint.h"
#include "screens/generate/form/UIGenerateScreenPose.h"
#include "screens/generate/form/UIGenerateScreenUpscale.h"
#include "support/FakeGalleryBridge.h"
#include "support/ImageInputFixture.h"
#include "support/PipelineFixture.h"

namespace Tavelo::Testing {
namespace {

// Combines the pipeline's servers with the real generate scenes and a fake gallery, so a job runs
// from the button press to the record that is sent.
class JobThroughScreensTest : public PipelineFixture {
protected:
    // The scene registry is shared by the whole program, not owned by a test. It is emptied before
    // the scenes are registered and again in the destructor, so no test sees another's scenes.
    JobThroughScreensTest() {
        SceneRegistry::clear();
        registerGenerateScenes();
    }
    ~JobThroughScreensTest() override { SceneRegistry::clear(); }

    // Brings a screen up, lets it run two frames and picks a picture of the given size through its
    // add button. The gallery's answer has to be in place before the click, since the pick uses
    // it.
    template <typename Screen>
    Screen* openWithPicture(const QString& sceneName, QSize size) {
        scenes->loadScene(sceneName);
        auto* screen = qobject_cast<Screen*>(scenes->controller(sceneName));
        EXPECT_TRUE(screen);
        engine->runFrames(2);
        gallery.file = galleryPicture(galleryFolder, QStringLiteral("pick.png"), size);
        screen->buttonAddImage->click();
        return screen;
    }

    FakeGalleryBridge gallery;
    QTemporaryDir galleryFolder;
};

TEST_F(JobThroughScreensTest, EachModeSendsItsOwnRecord) {
    // A fatal assertion inside a helper ends just that helper. The wrapper stops the test as well,
    // so nothing is clicked without running servers.
    ASSERT_NO_FATAL_FAILURE(startServers(true));
    ASSERT_NO_FATAL_FAILURE(bringUp());

    auto* inpaint =
        openWithPicture<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT, {96, 64});
    // What the mask editor leaves: its mask beside the input.
    Picture mask(96, 64, Qt::black);
    // Paints a white block 40 wide and 30 high, x from 20 to 59 and y from 10 to 39, on a black
    // mask the same size as the picture.
    for (int x = 20; x < 60; ++x)
        for (int y = 10; y < 40; ++y)
            mask.setPixel(x, y, Qt::white);
    ASSERT_TRUE(DataFolder::writeBytes(QStringLiteral("inpaint_mask.png"), mask.encodePng()));
    config(RequestType::INPAINT).imageMaskPath = DataFolder::filePath("inpaint_mask.png");
    inpaint->RefreshImageInput();
    inpaint->sliderDenoise->setValue(6);
    inpaint->buttonGenerate->click();
    Json record = sentRecord();
    EXPECT_EQ(record["init_images"].size(), 1u);
    EXPECT_TRUE(record["mask"].is_string());
    EXPECT_DOUBLE_EQ(record["denoising_strength"].get<double>(), 0.6);
    EXPECT_EQ(record["width"], 96);
    EXPECT_EQ(record["inpainting_fill"], 1);

    auto* pose = openWithPicture<UIGenerateScreenPose>(AppManager::GENERATE_SCREEN_POSE, {64, 96});
    config(RequestType::POSE);
    // Entry 4 is "openpose_full". With the depth toggle on, the record has to carry a second
    // ControlNet unit after the pose unit.
    pose->dropdownPosePreprocessor->setValue(4);
    pose->toggleDepgthPreprocessor->setIsOn(true);
    pose->buttonGenerate->click();
    record = sentRecord();
    // This refers into `record`, so it may be read only until the next sentRecord() result is
    // assigned to it.
    const Json& units = record["alwayson_scripts"]["controlnet"]["args"];
    ASSERT_EQ(units.size(), 2u) << dumpJson(record["alwayson_scripts"]);
    EXPECT_EQ(units[0]["module"], "openpose_full");
    EXPECT_EQ(units[1]["module"], "depth_leres++");
    EXPECT_EQ(record["height"], 96);

    auto* upscale =
        openWithPicture<UIGenerateScreenUpscale>(AppManager::GENERATE_SCREEN_UPSCALE, {64, 48});
    config(RequestType::UPSCALE);
    upscale->toogleScaleBy2->setIsOn(true);
    // Upscaling counts denoise in hundredths, 20 for 0.2, whereas the 6 on the inpainting screen
    // above meant 0.6.
    upscale->sliderDenoise->setValue(20);
    upscale->buttonGenerate->click();
    record = sentRecord();
    EXPECT_EQ(record["script_name"], "Ultimate SD upscale");
    EXPECT_TRUE(record["script_args"].is_array());
    EXPECT_DOUBLE_EQ(record["denoising_strength"].get<double>(), 0.2);
    EXPECT_EQ(record["init_images"].size(), 1u);
    // Nothing of the run may still be under way when the modules go (the
    // next test's clock would wait on it).
    EXPECT_TRUE(waitForUploads());
    EXPECT_TRUE(waitFor([] { return Engine::pendingOperations() == 0; }));
}

} // namespace
} // namespace Tavelo::Testing
