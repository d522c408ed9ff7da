// The pick through the gallery, the shared input file, the input area and
// clear, through the screens' controllers.

#include "screens/generate/form/UIGenerateScreenImg2Img.h"
#include "screens/generate/form/UIGenerateScreenInpaint.h"
#include "screens/generate/form/UIGenerateScreenPose.h"
#include "screens/generate/form/UIGenerateScreenUpscale.h"
#include "support/ImageInputFixture.h"

#include <QImageReader>

namespace Tavelo::Testing {
namespace {

using Permission = GalleryBridge::Permission;

// The tests share the fixture's fake gallery, whose `permission` and `file` decide how a pick
// ends, and sharedFile(), the one path that picked pictures are stored under.
class PickTest : public ImageInputFixture {};

TEST_F(PickTest, DeniedAndCancelledPicksChangeNothing) {
    auto* screen = open<UIGenerateScreenImg2Img>(AppManager::GENERATE_SCREEN_IMG2IMG);
    // The whole configuration as text, so that any field changed by a failed pick would show in
    // the comparison below.
    const QString before = configOf(RequestType::IMG2IMG).Serialize();

    gallery.permission = Permission::Denied;
    pick(screen, galleryPicture(galleryFolder, "a.jpg", {64, 48}));
    EXPECT_EQ(gallery.lastMimeType, QStringLiteral("image/*"));
    EXPECT_TRUE(gallery.lastTitle.isEmpty());
    EXPECT_TRUE(log.texts(Log::Level::Info).contains("User denied permission to access gallery"));

    gallery.permission = Permission::Granted;
    // With permission granted, an empty file stands for a gallery closed without a choice, which
    // must be as quiet as a denial.
    gallery.file.reset(); // the user closes the gallery
    screen->buttonAddImage->click();

    // Both attempts count, the denied one too: the request reached the gallery and was answered
    // there.
    EXPECT_EQ(gallery.picks, 2);
    EXPECT_EQ(configOf(RequestType::IMG2IMG).Serialize(), before);
    EXPECT_FALSE(QFile::exists(sharedFile()));
    EXPECT_FALSE(screen->imageInputHolder->active());
    EXPECT_EQ(screen->imageInputView->height(), 250);
    // An empty title means that no notification was shown for either attempt.
    EXPECT_TRUE(screen->uiNotifications->launcher()->title.isEmpty());
}

TEST_F(PickTest, ALargePictureIsStoredWithinTheLimitAndPreviewed) {
    auto* screen = open<UIGenerateScreenImg2Img>(AppManager::GENERATE_SCREEN_IMG2IMG);
    pick(screen, galleryPicture(galleryFolder, "wide.png", {3000, 2000}));

    EXPECT_EQ(configOf(RequestType::IMG2IMG).imageInputPath, sharedFile());
    // The longer side comes down to 1024 and the other follows: 2000 × 1024 / 3000 is 682.67, cut
    // to 682 rather than rounded up.
    EXPECT_EQ(pictureSize(sharedFile()), QSize(1024, 682));
    // The picked file was a PNG, so a resized picture is written anew as JPEG.
    EXPECT_EQ(QImageReader(sharedFile()).format(), "jpeg");
    EXPECT_EQ(lastNotification(screen),
              QStringLiteral("Image resized: input image is too large, resized to 1024x682"));
    EXPECT_EQ(screen->textSize->text(), QStringLiteral("Image Size: 1024x682"));
    EXPECT_TRUE(screen->imageInputHolder->active());
    // The area keeps the picture's shape: its width over the aspect ratio.
    const double width = screen->imageInputView->pictureWidth();
    EXPECT_DOUBLE_EQ(screen->imageInput->size().height(), width * 682 / 1024);
    // The card is 50 taller than the picture it holds.
    EXPECT_DOUBLE_EQ(screen->imageInputView->height(), width * 682 / 1024 + 50);
    // A change of width, as a layout would report it, must carry the height along: 200 wide gives
    // about 133.2.
    screen->imageInputView->setPictureWidth(200);
    EXPECT_DOUBLE_EQ(screen->imageInput->size().height(), 200.0 * 682 / 1024);

    const auto& preview = AppManager::instance()->previewArtworkList;
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].id, QStringLiteral("0"));
    EXPECT_EQ(preview[0].imageUrl, sharedFile());
    EXPECT_EQ(QSize(preview[0].width, preview[0].height), QSize(1024, 682));
    EXPECT_EQ(preview[0].seed, -1);
    EXPECT_FALSE(preview[0].publish);
    EXPECT_EQ(AppManager::instance()->previewArtworkIndex, 0);
    // The pick is kept in memory only until generate or clear save it.
    EXPECT_FALSE(storedConfig(RequestType::IMG2IMG).contains("tmpImageInput"));
}

// A picture of exactly 1024 on both sides is still within the limit, and upscaling accepts 1200 by
// 900 without shrinking it.
TEST_F(PickTest, PicturesWithinTheLimitAreCopiedAsTheyAre) {
    struct Case {
        const char* scene;
        QSize size;
    } cases[] = {{"GenerateScreenPose", {1024, 1024}}, {"GenerateScreenUpscale", {1200, 900}}};
    for (const Case& c : cases) {
        auto* screen = open<UIGenerateScreenImageInput>(QString::fromLatin1(c.scene));
        const QString file = galleryPicture(galleryFolder, "p.png", c.size);
        pick(screen, file);
        // Comparing the bytes and not just the size shows that the file was copied without being
        // encoded again.
        EXPECT_EQ(DataFolder::readBytes(sharedFile()), DataFolder::readBytes(file)) << c.scene;
        EXPECT_TRUE(screen->uiNotifications->launcher()->title.isEmpty()) << c.scene;
        EXPECT_EQ(screen->textSize->text(),
                  QStringLiteral("Image Size: %1x%2").arg(c.size.width()).arg(c.size.height()));
    }
    // Upscaling leaves the previewed artworks alone; pose made its entry.
    ASSERT_EQ(AppManager::instance()->previewArtworkList.size(), 1u);
    // A width of 1024 identifies the pose screen's entry; one made by the upscale pick would be
    // 1200 wide.
    EXPECT_EQ(AppManager::instance()->previewArtworkList[0].width, 1024);
}

TEST_F(PickTest, EveryModeSharesTheOneInputFile) {
    auto* pose = open<UIGenerateScreenPose>(AppManager::GENERATE_SCREEN_POSE);
    pick(pose, galleryPicture(galleryFolder, "first.png", {300, 200}));
    auto* img2img = open<UIGenerateScreenImg2Img>(AppManager::GENERATE_SCREEN_IMG2IMG);
    pick(img2img, galleryPicture(galleryFolder, "second.png", {200, 400}));

    // The pose configuration still points at the shared file, but the file now holds the second
    // picture. A pick in one mode therefore replaces the input of the others.
    EXPECT_EQ(configOf(RequestType::POSE).imageInputPath, sharedFile());
    EXPECT_EQ(configOf(RequestType::IMG2IMG).imageInputPath, sharedFile());
    EXPECT_EQ(pictureSize(sharedFile()), QSize(200, 400));
}

TEST_F(PickTest, UnreadablePicksKeepTheEarlierCopyAndSayWhy) {
    auto* screen = open<UIGenerateScreenImg2Img>(AppManager::GENERATE_SCREEN_IMG2IMG);
    pick(screen, galleryPicture(galleryFolder, "good.png", {80, 60}));
    const auto earlier = DataFolder::readBytes(sharedFile());

    const QString text = galleryFolder.filePath("notes.jpg");
    // The name ends in .jpg but the content is text, so the refusal has to come from trying to
    // read the picture and not from its extension.
    ASSERT_TRUE(DataFolder::writeBytes(text, "not a picture at all"));
    pick(screen, text);
    EXPECT_EQ(lastNotification(screen),
              QStringLiteral("image not readable: The picture could not be read"));
    // The old copy must survive byte for byte, which means the shared file may not be overwritten
    // until the new pick has proved readable.
    EXPECT_EQ(DataFolder::readBytes(sharedFile()), earlier);
    EXPECT_EQ(screen->textSize->text(), QStringLiteral("Image Size: 80x60"));

    // A stored path whose file is gone: the area is empty, generate refuses.
    ASSERT_TRUE(DataFolder::remove(sharedFile()));
    // The configuration still names the removed file; the refresh has to look at the disk and not
    // just at whether a path is set.
    screen->RefreshImageInput();
    EXPECT_FALSE(screen->imageInputHolder->active());
    screen->buttonGenerate->click();
    EXPECT_TRUE(generated.empty());
    EXPECT_EQ(lastNotification(screen),
              QStringLiteral("image not found: Please add image and mask"));
}

TEST_F(PickTest, AHugePictureIsLimitedWhileDecoding) {
    auto* screen = open<UIGenerateScreenImg2Img>(AppManager::GENERATE_SCREEN_IMG2IMG);
    pick(screen, galleryPicture(galleryFolder, "huge.jpg", {9000, 6000}));
    EXPECT_EQ(pictureSize(sharedFile()), QSize(1024, 682));
    // The file is decoded in full because a correct size alone would not show that the content
    // survived. The tolerance of 8 on the middle pixel leaves room for JPEG loss.
    const auto stored = Picture::decode(*DataFolder::readBytes(sharedFile()));
    ASSERT_TRUE(stored);
    const QColor middle = stored->pixel(512, 341);
    EXPECT_NEAR(middle.blue(), 200, 8);
}

TEST_F(PickTest, ClearForgetsBothPicturesInTheStoredConfiguration) {
    auto* screen = open<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT);
    PromptConfig& inpaint = configOf(RequestType::INPAINT);
    inpaint.imageInputPath = galleryPicture(galleryFolder, "in.png", {100, 50});
    inpaint.imageMaskPath = galleryPicture(galleryFolder, "mask.png", {100, 50}, Qt::white);
    // Saving first puts both file names into the stored text. Without it, the checks that they are
    // gone would pass even if clearing stored nothing.
    inpaint.save();
    screen->RefreshImageInput();
    EXPECT_TRUE(screen->imageMask->visible());

    screen->buttonClearImage->click();
    EXPECT_FALSE(inpaint.imageInputPath);
    EXPECT_FALSE(storedConfig(RequestType::INPAINT).contains("in.png"));
    EXPECT_FALSE(storedConfig(RequestType::INPAINT).contains("mask.png"));
    // Clearing forgets the path but must not delete the file it pointed to.
    EXPECT_TRUE(QFile::exists(galleryFolder.filePath("in.png")));

    // A screen opened afresh must come up empty too, with the card back at its empty height of
    // 250.
    screen = open<UIGenerateScreenInpaint>(AppManager::GENERATE_SCREEN_INPAINT);
    EXPECT_FALSE(screen->imageInputHolder->active());
    EXPECT_FALSE(screen->imageMask->visible());
    EXPECT_EQ(screen->imageInputView->height(), 250);
}

} // namespace
} // namespace Tavelo::Testing
