// The desktop's share dialog in the app's window, used with real taps: only a
// share that happened is reported as one.

#include "platform/share/Clipboard.h"
#include "platform/share/PopupShare.h"
#include "screens_generate/WindowTaps.h"
#include "screens_viewer/ViewerFixture.h"
#include "support/AppWindow.h"

namespace Tavelo::Testing {
namespace {

class ShareCloseTest : public ViewerFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startUp(true));
        ShareSheet::install(nullptr); // the desktop's own dialog
    }

    void tapText(QQuickItem* within, const QString& text) {
        QQuickItem* item = shownItem(within, withText(text));
        ASSERT_NE(item, nullptr) << text.toStdString();
        tapCentre(appWindow.window(), item);
        appWindow.settle(300);
    }

    AppWindow appWindow{*engine, scenes};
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
        QQuickItem* root = appWindow.window()->contentItem();
        ASSERT_NO_FATAL_FAILURE(tapText(root, QStringLiteral("Export")));
        ASSERT_NO_FATAL_FAILURE(tapText(root, QStringLiteral("Share")));
        const QPointer<PopupShare> dialog = screen->findChild<PopupShare*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->item(), nullptr);
        for (const QString& tap : row.taps)
            ASSERT_NO_FATAL_FAILURE(tapText(dialog->item(), tap)) << name;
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
