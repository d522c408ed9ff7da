// The desktop's share dialog in the app's window, used with real taps: only a
// share that happened is reported as one.

#include "platform/share/Clipboard.h"
#include "screens_viewer/ViewerFixture.h"
#include "support/AppWindow.h"
#include "support/UserInput.h"
#include "ui/share/PopupShare.h"

namespace Tavelo::Testing {
namespace {

class ShareCloseTest : public ViewerFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startUp(true));
        ShareSheet::install(nullptr); // the desktop's own dialog
    }

    AppWindow appWindow{*engine, scenes};
    UserInput user{appWindow};
};

TEST_F(ShareCloseTest, OnlyTheCopyThatHappenedIsReportedShared) {
    const QString CLOSE = QStringLiteral("\ue5cd");
    struct Case {
        QStringList taps; // in the share dialog
        QString notification;
    };
    for (const Case& row : {Case{{CLOSE}, "Image Shared Failed / Image shared failed: NotShared"},
                            Case{{QStringLiteral("Open folder"), CLOSE},
                                 "Image Shared Failed / Image shared failed: NotShared"},
                            Case{{QStringLiteral("Copy picture and text")},
                                 "Image Shared Success / Image shared successfully"}}) {
        const std::string name = row.taps.join(QStringLiteral(", ")).toStdString();
        Clipboard::setText(QString());
        log.clear();
        UIEditArtworkScreen* screen = openViewer(artworks(1), 0);
        ASSERT_NE(screen, nullptr);
        appWindow.settle();
        ASSERT_TRUE(user.tap(QStringLiteral("Export")));
        ASSERT_TRUE(user.tap(QStringLiteral("Share")));
        appWindow.settle();
        const QPointer<PopupShare> dialog = screen->findChild<PopupShare*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->item(), nullptr);
        // The topmost of each key is the share dialog's, over the export one.
        for (const QString& tap : row.taps)
            ASSERT_TRUE(user.tap(tap)) << name;
        appWindow.settle();
        EXPECT_TRUE(!dialog || dialog->popup()->closing()) << name;
        EXPECT_EQ(notificationTexts(*screen->uiNotifications), QStringList{row.notification})
            << name;
        const bool shared = row.notification.startsWith(QStringLiteral("Image Shared Success"));
        EXPECT_EQ(loggedInfo(QStringLiteral("LogSimpleEvent ns_share")), shared) << name;
        EXPECT_EQ(Clipboard::image().size(), shared ? QSize(512, 512) : QSize(0, 0)) << name;
    }
}

} // namespace
} // namespace Tavelo::Testing
