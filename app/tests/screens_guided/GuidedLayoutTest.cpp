// Guided mode with its layouts in the app's window: the chooser and every
// panel of every theme, with the pictures the picture themes need. No QML
// problem, no cut text, nothing too small to touch. With
// MUREVA_SCREENSHOT_DIR set (under Xvfb) each is saved for review.

#include "screens_guided/GuidedFixture.h"
#include "support/AppWindow.h"

namespace Tavelo::Testing {
namespace {

class GuidedLayoutTest : public GuidedFixture {
protected:
    GuidedLayoutTest()
        : GuidedFixture(false) {
        beginStartUp();
        finishStartUp();
    }

    AppWindow appWindow{*engine, scenes};
};

TEST_F(GuidedLayoutTest, TheChooserAndEveryPanelOfEveryTheme) {
    const QString photo = galleryPicture(galleryFolder, "photo.jpg", {900, 1200});
    Picture mask(900, 1200, Qt::black);
    for (int x = 300; x < 600; ++x)
        for (int y = 200; y < 500; ++y)
            mask.setPixel(x, y, Qt::white);
    ASSERT_TRUE(DataFolder::writeBytes(QStringLiteral("mask.png"), mask.encodePng()));
    for (RequestType type : {RequestType::IMG2IMG, RequestType::POSE, RequestType::INPAINT})
        configOf(type).imageInputPath = photo;
    configOf(RequestType::INPAINT).imageMaskPath = DataFolder::filePath("mask.png");

    UIGenerateScreenGuidedMode* screen = openGuided();
    ASSERT_TRUE(screen);
    appWindow.shoot(QStringLiteral("Guided-chooser"));
    EXPECT_EQ(appWindow.problems(log), QStringList());

    UIButton* UIGenerateScreenGuidedMode::*const themes[] = {
        &UIGenerateScreenGuidedMode::button_ai_girlfriend_photo,
        &UIGenerateScreenGuidedMode::button_ai_girlfriend_anime,
        &UIGenerateScreenGuidedMode::button_my_avatar_anime,
        &UIGenerateScreenGuidedMode::button_copy_pose,
        &UIGenerateScreenGuidedMode::button_change_face,
        &UIGenerateScreenGuidedMode::button_change_cloth,
    };
    for (auto button : themes) {
        (screen->*button)->click();
        const int theme = storedTheme();
        for (int i = 0; i < screen->steps.size(); ++i) {
            appWindow.shoot(QStringLiteral("Guided-%1-step%2").arg(theme).arg(i + 1));
            EXPECT_EQ(appWindow.problems(log), QStringList()) << theme << " step " << i + 1;
            if (i + 1 < screen->steps.size())
                next(screen);
        }
        for (int i = 0; i < screen->steps.size(); ++i)
            shownStep(screen)->buttonBack->click();
        ASSERT_TRUE(showsChooser(screen));
    }

    // A photo theme's first panel before its photo: Next off, and why.
    configOf(RequestType::IMG2IMG).imageInputPath.reset();
    screen->button_my_avatar_anime->click();
    appWindow.shoot(QStringLiteral("Guided-3-step1-no-photo"));
    EXPECT_EQ(appWindow.problems(log), QStringList());
}

} // namespace
} // namespace Tavelo::Testing
