// The desktop's file dialog behind "Add a picture", in the app's window with
// real taps and keys: it shows over the screen, comes again after it was
// cancelled or closed, and its pick lands in the screen that asked.

#include "platform/gallery/GalleryBridge.h"
#include "screens_generate/WindowTaps.h"
#include "screens_imageinput/ImageInputFixture.h"
#include "support/AppWindow.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>

namespace Tavelo::Testing {
namespace {

std::function<bool(const QQuickItem*)> named(const QString& name) {
    return [name](const QQuickItem* item) { return item->objectName() == name; };
}

class FileDialogTest : public ImageInputFixture {
protected:
    FileDialogTest()
        : ImageInputFixture(false) {
        beginStartUp();
        finishStartUp();
        GalleryBridge::setInstance(nullptr); // the desktop's own dialog
        // The dialog opens in the pictures folder, which the user's folder
        // settings name.
        QDir(configHome.path()).mkpath(QStringLiteral("."));
        QFile dirs(configHome.filePath(QStringLiteral("user-dirs.dirs")));
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + galleryFolder.path().toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    }
    ~FileDialogTest() override { qunsetenv("XDG_CONFIG_HOME"); }

    QQuickItem* root() const { return appWindow.window()->contentItem(); }

    void tap(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        tapCentre(appWindow.window(), item);
        appWindow.settle(100);
    }

    // Events in real time until something wanted shows, for a few seconds.
    QQuickItem* waitForShown(const std::function<bool(const QQuickItem*)>& wanted) {
        for (int round = 0; round < 50; ++round) {
            if (QQuickItem* found = shownItem(root(), wanted))
                return found;
            appWindow.settle(100);
        }
        return nullptr;
    }

    bool dialogShown() { return waitForShown(named(QStringLiteral("fileDialogListView"))); }
    bool dialogGone() {
        for (int round = 0; round < 50; ++round) {
            if (!shownItem(root(), named(QStringLiteral("fileDialogListView"))))
                return true;
            appWindow.settle(100);
        }
        return false;
    }

    QTemporaryDir configHome;
    AppWindow appWindow{*engine, scenes};
};

TEST_F(FileDialogTest, OpensOverTheScreenAgainAfterEachCloseAndItsPickLandsThere) {
    const QString photo = galleryPicture(galleryFolder, "photo.jpg", {320, 240});
    auto* screen = open<UIGenerateScreenImageInput>(AppManager::GENERATE_SCREEN_IMG2IMG);
    ASSERT_NE(screen, nullptr);
    appWindow.settle();
    QQuickItem* addPicture = shownItem(root(), buttonWithText(QStringLiteral("Add a picture")));

    ASSERT_NO_FATAL_FAILURE(tap(addPicture));
    ASSERT_TRUE(dialogShown());
    appWindow.shoot(QStringLiteral("file-dialog"));
    ASSERT_NO_FATAL_FAILURE(tap(waitForShown(buttonWithText(QStringLiteral("Cancel")))));
    EXPECT_TRUE(dialogGone());

    ASSERT_NO_FATAL_FAILURE(tap(addPicture));
    ASSERT_TRUE(dialogShown()) << "after a cancel";
    QTest::keyClick(appWindow.window(), Qt::Key_Escape);
    EXPECT_TRUE(dialogGone());

    ASSERT_NO_FATAL_FAILURE(tap(addPicture));
    ASSERT_TRUE(dialogShown()) << "after an escape";
    ASSERT_NO_FATAL_FAILURE(tap(waitForShown(named(QStringLiteral("fileDialogDelegate0")))));
    ASSERT_NO_FATAL_FAILURE(tap(waitForShown(buttonWithText(QStringLiteral("Open")))));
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
