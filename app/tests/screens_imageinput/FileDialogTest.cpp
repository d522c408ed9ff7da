// The desktop's file dialog behind "Add a picture", in the app's window with
// real taps and keys: it shows over the screen, comes again after it was
// cancelled or closed, and its pick lands in the screen that asked.

#include "platform/gallery/GalleryBridge.h"
#include "support/AppWindow.h"
#include "support/ImageInputFixture.h"
#include "support/UserInput.h"

#include <QFile>
#include <QTest>

namespace Tavelo::Testing {
namespace {

const QString DIALOG_LIST = QStringLiteral("fileDialogListView");

class FileDialogTest : public ImageInputFixture {
protected:
    FileDialogTest()
        : ImageInputFixture(false) {
        beginStartUp();
        finishStartUp();
        GalleryBridge::setInstance(nullptr); // the desktop's own dialog
        // The dialog opens in the pictures folder, which the user's folder
        // settings name.
        QFile dirs(configHome.filePath(QStringLiteral("user-dirs.dirs")));
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + galleryFolder.path().toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    }
    ~FileDialogTest() override { qunsetenv("XDG_CONFIG_HOME"); }

    // Events in real time until the dialog has gone, for a few seconds.
    bool dialogGone() {
        for (int round = 0; round < 50 && user.shows(DIALOG_LIST); ++round)
            appWindow.settle(100);
        return !user.shows(DIALOG_LIST);
    }

    QTemporaryDir configHome;
    AppWindow appWindow{*engine, scenes};
    UserInput user{appWindow};
};

TEST_F(FileDialogTest, OpensOverTheScreenAgainAfterEachCloseAndItsPickLandsThere) {
    const QString photo = galleryPicture(galleryFolder, "photo.jpg", {320, 240});
    auto* screen = open<UIGenerateScreenImageInput>(AppManager::GENERATE_SCREEN_IMG2IMG);
    ASSERT_NE(screen, nullptr);

    ASSERT_TRUE(user.tap(QStringLiteral("Add a picture")));
    ASSERT_TRUE(user.waitFor(DIALOG_LIST));
    appWindow.shoot(QStringLiteral("file-dialog"));
    ASSERT_TRUE(user.tap(QStringLiteral("Cancel")));
    EXPECT_TRUE(dialogGone());

    ASSERT_TRUE(user.tap(QStringLiteral("Add a picture")));
    ASSERT_TRUE(user.waitFor(DIALOG_LIST)) << "after a cancel";
    QTest::keyClick(appWindow.window(), Qt::Key_Escape);
    EXPECT_TRUE(dialogGone());

    ASSERT_TRUE(user.tap(QStringLiteral("Add a picture")));
    ASSERT_TRUE(user.waitFor(DIALOG_LIST)) << "after an escape";
    ASSERT_TRUE(user.tap(QStringLiteral("fileDialogDelegate0")));
    ASSERT_TRUE(user.tap(QStringLiteral("Open")));
    EXPECT_TRUE(dialogGone());
    EXPECT_EQ(configOf(RequestType::IMG2IMG).imageInputPath, sharedFile());
    EXPECT_EQ(DataFolder::readBytes(sharedFile()), DataFolder::readBytes(photo));
    EXPECT_TRUE(screen->imageInput->visible());
    EXPECT_TRUE(log.texts(Log::Level::Warning)
                    .filter(QStringLiteral("No file dialog can be opened now"))
                    .isEmpty());
}

} // namespace
} // namespace Tavelo::Testing
