// The road of a new user, every step a tap, a drag or typing on the app's
// window, on both routes (the hosted queue and a self-hosted diffusion
// server): a guest, a guided theme to the viewer, like, info, sent on to
// image-to-image, a picture from the gallery (its test bridge in place of
// the desktop file dialog), the mask editor, an inpainting job, pose and
// upscale jobs on its picture, every mode tab and back arrow, the profile
// and signing out.

#include "accounts/PopupUserProfile.h"
#include "e2e/AppInWindow.h"
#include "platform/DataFolder.h"
#include "platform/ItemLocator.h"
#include "platform/Picture.h"

#include <QTemporaryDir>

namespace Tavelo::Testing {
namespace {

class UserRoadTest : public AppInWindow, public ::testing::WithParamInterface<bool> {
protected:
    // From the screen's Generate (or a guided panel's last step) through the
    // creating-artwork screen to the viewer showing the job's pictures.
    void generateToViewer(const QString& tap) {
        ASSERT_TRUE(input->tap(tap));
        ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
        ASSERT_TRUE(runPaced([this] { return screen() == AppManager::EDIT_ARTWORK_SCREEN; }, 120))
            << manager()->server_error_msg.toStdString();
        ASSERT_TRUE(reaches(AppManager::EDIT_ARTWORK_SCREEN));
        ASSERT_TRUE(showFirstPicture());
    }
};

TEST_P(UserRoadTest, ANewGuestFromAGuidedThemeToInpaintingAndOut) {
    ASSERT_NO_FATAL_FAILURE(startApp(GetParam()));
    ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    ASSERT_EQ(screen(), AppManager::GENERATE_SCREEN_GUIDEDMODE);

    // A guided text theme: its style panel, the prompt, then generate.
    ASSERT_TRUE(input->tap(QStringLiteral("Anime girlfriend")));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
    input->type(QStringLiteral("a girl with a paper umbrella in the rain"));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_NO_FATAL_FAILURE(generateToViewer(QStringLiteral("guidedNext")));
    ASSERT_FALSE(manager()->previewArtworkList.empty());
    EXPECT_EQ(manager()->previewArtworkList[0].promptConfig.positive_prompt,
              QStringLiteral("a girl with a paper umbrella in the rain"));

    // Liked: the heart turns, and the like reaches the back end.
    ASSERT_TRUE(input->tap(QStringLiteral("like")));
    EXPECT_TRUE(input->waitFor(QStringLiteral("unlike")));
    // The picture's settings, closed again.
    ASSERT_TRUE(input->tap(QStringLiteral("Info")));
    EXPECT_TRUE(input->waitFor(QStringLiteral("Artwork settings")));
    ASSERT_TRUE(input->tap(QStringLiteral("close")));

    // Sent on to image-to-image with its picture.
    ASSERT_TRUE(input->tap(QStringLiteral("Send to")));
    ASSERT_TRUE(input->tap(QStringLiteral("Image to image")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_IMG2IMG));
    EXPECT_TRUE(manager()->getPromptConfig(RequestType::IMG2IMG)->imageInputPath.has_value());

    // A photo of the user's own for inpainting, its mask painted, undone,
    // redone and kept.
    QTemporaryDir album;
    const QString photo = album.filePath(QStringLiteral("street.png"));
    ASSERT_TRUE(DataFolder::writeBytes(photo, Picture(320, 480, Qt::darkCyan).encodePng()));
    gallery.file = photo;
    ASSERT_TRUE(input->tap(QStringLiteral("Inpaint")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_INPAINT));
    // A picked picture opens the mask editor at once.
    ASSERT_TRUE(input->tap(QStringLiteral("Add a picture")));
    ASSERT_TRUE(reaches(AppManager::INPAINT_SCREEN));
    QQuickItem* canvas = input->find(QStringLiteral("paintTouchArea"));
    ASSERT_NE(canvas, nullptr);
    const QRectF area = ItemLocator::visibleSceneRect(canvas);
    input->drag(area.center() - QPointF(60, 40), area.center() + QPointF(60, 40));
    ASSERT_TRUE(input->tap(QStringLiteral("undo")));
    ASSERT_TRUE(input->tap(QStringLiteral("redo")));
    ASSERT_TRUE(input->tap(QStringLiteral("Done")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_INPAINT));
    const auto mask = manager()->getPromptConfig(RequestType::INPAINT)->imageMaskPath;
    ASSERT_TRUE(mask.has_value());
    EXPECT_TRUE(DataFolder::readBytes(*mask).has_value());
    ASSERT_NO_FATAL_FAILURE(generateToViewer(QStringLiteral("Generate")));

    // The inpainted picture sent on to pose, and that one to upscale, each
    // a job of its own.
    for (const auto& [target, scene] : std::initializer_list<std::pair<const char*, QString>>{
             {"Pose", AppManager::GENERATE_SCREEN_POSE},
             {"Upscale", AppManager::GENERATE_SCREEN_UPSCALE}}) {
        ASSERT_TRUE(input->tap(QStringLiteral("Send to")));
        ASSERT_TRUE(input->tap(QString::fromLatin1(target)));
        ASSERT_TRUE(reaches(scene)) << target;
        ASSERT_NO_FATAL_FAILURE(generateToViewer(QStringLiteral("Generate"))) << target;
    }

    // Every mode tab, and the back arrow from each of them.
    ASSERT_TRUE(input->tap(QStringLiteral("back")));
    for (const auto& [tab, scene] : std::initializer_list<std::pair<const char*, QString>>{
             {"Pose", AppManager::GENERATE_SCREEN_POSE},
             {"Upscale", AppManager::GENERATE_SCREEN_UPSCALE},
             {"Img2Img", AppManager::GENERATE_SCREEN_IMG2IMG},
             {"Text", AppManager::GENERATE_SCREEN_TXT2IMG},
             {"Guided", AppManager::GENERATE_SCREEN_GUIDEDMODE},
             {"Inpaint", AppManager::GENERATE_SCREEN_INPAINT}}) {
        const QString from = screen();
        ASSERT_TRUE(input->tap(QString::fromLatin1(tab)));
        ASSERT_TRUE(reaches(scene)) << tab;
        ASSERT_TRUE(input->tap(QStringLiteral("back")));
        ASSERT_TRUE(reaches(from)) << "back from " << tab;
        ASSERT_TRUE(input->tap(QString::fromLatin1(tab)));
        ASSERT_TRUE(reaches(scene)) << tab;
    }

    // The profile, and out.
    ASSERT_TRUE(input->tap(QStringLiteral("profile")));
    ASSERT_TRUE(input->tap(QStringLiteral("Sign out")));
    ASSERT_TRUE(input->tap(PopupUserProfile::SIGN_OUT_ANYWAY_TEXT)); // the guest's warning
    ASSERT_TRUE(reaches(AppManager::LOGIN_SCREEN));
    EXPECT_EQ(manager()->userData, nullptr);
    EXPECT_EQ(window->problems(log, AppWindow::Warnings::OfQml), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Routes, UserRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& route) {
                             return route.param ? "SelfHosted" : "Hosted";
                         });

} // namespace
} // namespace Tavelo::Testing
