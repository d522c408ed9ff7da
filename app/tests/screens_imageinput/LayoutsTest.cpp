// The four picture screens and the upscale dialog with their layouts in the
// app's window: nothing a user would find wrong, the input card as tall as
// the controller says. With MUREVA_SCREENSHOT_DIR set (and a real display:
// run it under Xvfb) each state is also saved there as a PNG for review.

#include "platform/ItemLocator.h"
#include "screens/generate/form/PopupUpScale.h"
#include "screens/generate/form/UIGenerateScreenInpaint.h"
#include "support/AppWindow.h"
#include "support/ImageInputFixture.h"

namespace Tavelo::Testing {
namespace {

class LayoutsTest : public ImageInputFixture {
protected:
    LayoutsTest()
        : ImageInputFixture(false) {
        beginStartUp();
        finishStartUp();
    }

    AppWindow appWindow{*engine, scenes};
};

TEST_F(LayoutsTest, EveryModeWithAndWithoutItsPicture) {
    const QString photo = galleryPicture(galleryFolder, "photo.jpg", {1600, 1200});
    for (const QString& scene :
         {AppManager::GENERATE_SCREEN_IMG2IMG, AppManager::GENERATE_SCREEN_INPAINT,
          AppManager::GENERATE_SCREEN_POSE, AppManager::GENERATE_SCREEN_UPSCALE}) {
        auto* screen = open<UIGenerateScreenImageInput>(scene);
        ASSERT_TRUE(screen);
        screen->OnAdvanceSettingOpen();
        EXPECT_EQ(appWindow.look(scene + QStringLiteral("-empty"), log), QStringList{});
        EXPECT_EQ(screen->imageInputView->height(), 250);
        // The input picture decides the job's size: no shape is offered.
        EXPECT_EQ(ItemLocator::find(scenes->item(scene), QStringLiteral("Picture shape")), nullptr)
            << scene.toStdString();

        const RequestType type = screen->requestType;
        configOf(type).imageInputPath = DataFolder::filePath("shown.jpg");
        ASSERT_TRUE(DataFolder::copy(photo, *configOf(type).imageInputPath));
        if (type == RequestType::INPAINT) {
            Picture mask(1600, 1200, Qt::black);
            for (int x = 500; x < 1100; ++x)
                for (int y = 300; y < 800; ++y)
                    mask.setPixel(x, y, Qt::white);
            configOf(type).imageMaskPath = DataFolder::filePath("mask.png");
            ASSERT_TRUE(DataFolder::writeBytes(*configOf(type).imageMaskPath, mask.encodePng()));
        }
        screen->RefreshImageInput();
        EXPECT_EQ(appWindow.look(scene + QStringLiteral("-picture"), log), QStringList{});
        // The mode's own settings at the end of the open advanced settings.
        auto* form = scenes->item(scene)->findChild<QQuickItem*>(QStringLiteral("generateForm"));
        ASSERT_TRUE(form);
        form->setProperty("contentY", form->property("contentHeight").toDouble() - form->height());
        EXPECT_EQ(appWindow.look(scene + QStringLiteral("-settings"), log), QStringList{});
        // The layout gave the picture the card's width; the heights follow.
        EXPECT_GT(screen->imageInputView->pictureWidth(), 300);
        EXPECT_DOUBLE_EQ(screen->imageInputView->height(),
                         screen->imageInputView->pictureWidth() * 0.75 + 50);
    }
    PopupUpScale* popup = PopupUpScale::OfferFromViewer(
        scenes->controller(AppManager::GENERATE_SCREEN_UPSCALE), GenerateImageCall::GenerateImage);
    ASSERT_TRUE(popup->item());
    EXPECT_EQ(appWindow.look(QStringLiteral("PopupUpScale"), log), QStringList{});
}

} // namespace
} // namespace Tavelo::Testing
