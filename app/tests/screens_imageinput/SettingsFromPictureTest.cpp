// "Use settings from a picture" on the text-to-image and image-to-image
// screens, tapped in the app's window: a picture's settings fill the form, a
// picture without any changes nothing and says so.

#include "screens/generate/form/UIGenerateScreenImg2Img.h"
#include "support/AppWindow.h"
#include "support/ImageInputFixture.h"
#include "support/UserInput.h"

#include <QImage>

namespace Tavelo::Testing {
namespace {

// The button is found by its visible label, both for tapping and for checking whether a screen
// offers it.
const QString BUTTON = QStringLiteral("Use settings from a picture");

// Drives the screens through a real window instead of calling controllers. `user` is built from
// `appWindow`, so the window has to be declared before it.
class SettingsFromPictureTest : public ImageInputFixture {
protected:
    // A PNG as Qt's writer makes it, carrying `parameters`.
    QString pictureWith(const QString& name, const QString& parameters) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 90));
        // The text must be attached before saving: Qt's PNG writer stores it in the file under
        // this key, which is where the settings are looked for.
        image.setText(QStringLiteral("parameters"), parameters);
        const QString path = galleryFolder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    AppWindow appWindow{*engine, scenes};
    UserInput user{appWindow};
};

TEST_F(SettingsFromPictureTest, ATapFillsTheFormFromThePicturesSettings) {
    auto* screen = open<UIGenerateScreen>(AppManager::GENERATE_SCREEN_TXT2IMG);
    ASSERT_NE(screen, nullptr);
    // The gallery's answer is set before the tap, because the tap itself sets off the pick. The
    // prompt spans two lines on purpose, and its line break has to survive.
    gallery.file = pictureWith(
        QStringLiteral("made.png"),
        QStringLiteral("a lighthouse\nin a storm\nNegative prompt: fog\nSteps: 33, Sampler: "
                       "Euler a, CFG scale: 11, Seed: 77, Size: 512x828, Model: elsewhere, "
                       "Version: v1.10.1"));

    ASSERT_TRUE(user.tap(BUTTON));

    EXPECT_EQ(screen->inputFieldPrompt->text(), QStringLiteral("a lighthouse\nin a storm"));
    EXPECT_EQ(screen->promptExtras->inputNegativePrompt->text(), QStringLiteral("fog"));
    EXPECT_EQ(screen->sliderSteps->value(), 33);
    EXPECT_EQ(screen->sliderCfgScale->value(), 11);
    EXPECT_EQ(screen->dropdownSampler->valueText(), QStringLiteral("Euler a"));
    EXPECT_TRUE(screen->promptExtras->toggleSeedFixed->isOn());
    EXPECT_EQ(screen->promptExtras->inputSeed->text(), QStringLiteral("77"));
    // Size is checked in the configuration, 512 by 828 from the text, while the other settings are
    // read from the controls they fill.
    EXPECT_EQ(QSize(txt2img().width, txt2img().height), QSize(512, 828));
    EXPECT_EQ(txt2img().base_model_id, AiData::DEFAULT_CHECKPOINT_ID); // not in the catalog
    EXPECT_EQ(storedConfig(RequestType::TXT2IMG), txt2img().Serialize());
    // The message lists what was taken over. The model is left out, since its name matched nothing
    // and the default checkpoint stayed.
    EXPECT_EQ(lastNotification(screen),
              QStringLiteral("Settings applied: From the picture: prompt, steps, sampler, CFG, "
                             "seed, size"));
}

TEST_F(SettingsFromPictureTest, APictureWithoutSettingsChangesNothingAndSaysSo) {
    auto* screen = open<UIGenerateScreenImg2Img>(AppManager::GENERATE_SCREEN_IMG2IMG);
    ASSERT_NE(screen, nullptr);
    const QString before = configOf(RequestType::IMG2IMG).Serialize();
    // A plain picture without a settings text. It must neither alter the configuration nor become
    // the screen's input picture.
    gallery.file = galleryPicture(galleryFolder, "plain.jpg", {64, 48});

    ASSERT_TRUE(user.tap(BUTTON));

    EXPECT_EQ(configOf(RequestType::IMG2IMG).Serialize(), before);
    EXPECT_EQ(lastNotification(screen),
              QStringLiteral("No settings: The picture carries no generation settings"));
}

TEST_F(SettingsFromPictureTest, OnlyTheTextAndImageToImageScreensOfferIt) {
    const std::pair<QString, bool> scenes[] = {{AppManager::GENERATE_SCREEN_IMG2IMG, true},
                                               {AppManager::GENERATE_SCREEN_INPAINT, false},
                                               {AppManager::GENERATE_SCREEN_POSE, false}};
    for (const auto& [scene, offered] : scenes) {
        // The returned controller is not needed; what counts is what the window shows once it has
        // settled.
        open<UIGenerateScreen>(scene);
        appWindow.settle(50);
        EXPECT_EQ(user.shows(BUTTON), offered) << scene.toStdString();
    }
}

} // namespace
} // namespace Tavelo::Testing
