// "Edit mask" on a picture card opens the mask editor on that card's picture,
// whatever the viewer showed since.

#include "platform/Dates.h"
#include "screens/generate/form/UIGenerateScreenInpaint.h"
#include "support/ImageInputFixture.h"
#include "ui/LoadImageFromURL.h"

namespace Tavelo::Testing {
namespace {

using EditMaskSourceTest = ImageInputFixture;

TEST_F(EditMaskSourceTest, TheEditorPaintsOnTheCardsPictureNotOnTheLastResult) {
    auto* screen = open<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT);
    ASSERT_NE(screen, nullptr);
    pick(screen, galleryPicture(galleryFolder, "photo.jpg", {300, 200}));
    const QString cardPicture = *configOf(RequestType::INPAINT).imageInputPath;
    // A later job's result is what the viewer shows now.
    AppManager* app = AppManager::instance();
    app->previewArtworkList = {
        Artwork(QStringLiteral("later"), QString(), QString(), Dates::now(), 512, 512, QString(),
                QStringLiteral("file://") + DataFolder::path() + QStringLiteral("/image_0.jpg"),
                QString(), 1, configOf(RequestType::TXT2IMG), false)};
    app->previewArtworkIndex = 0;

    // Back on the inpainting screen later.
    screen = open<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->buttonEditImage->visible());
    screen->buttonEditImage->click();
    ASSERT_EQ(app->previewArtworkList.size(), 1u);
    const Artwork& edited = app->previewArtworkList[std::size_t(app->previewArtworkIndex)];
    EXPECT_EQ(LoadImageFromURL::GetCachePathFromURL(edited.imageUrl), cardPicture);
    EXPECT_EQ(QSize(edited.width, edited.height), QSize(300, 200));
}

} // namespace
} // namespace Tavelo::Testing
