// The share step as a user takes it on the viewer, by taps on both routes:
// Export, Share, and the desktop share dialog that shows what it would share;
// only a copy of the picture and its text is reported as a share, never a
// dialog closed without one.

#include "e2e/ViewerRoad.h"
#include "platform/share/Clipboard.h"
#include "ui/LoadImageFromURL.h"
#include "ui/share/PopupShare.h"

#include <QFileInfo>

namespace Tavelo::Testing {
namespace {

const QString SHARED = QStringLiteral("Image Shared Success");
const QString NOT_SHARED = QStringLiteral("Image Shared Failed");
const QString TITLE = QStringLiteral("Share \"Mureva\"");

class ShareFromTheViewerTest : public ViewerRoad {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startAsGuest());
        ASSERT_NO_FATAL_FAILURE(generateFromText(QStringLiteral("a red fox in snow"), "1"));
        ASSERT_NO_FATAL_FAILURE(followJobToViewer());
        Clipboard::setText(QString());
        ASSERT_TRUE(input->tap(QStringLiteral("Export")));
    }

    // Share on the export dialog: the share dialog over it, showing the
    // shown picture's file.
    PopupShare* openShareDialog() {
        // A closed share dialog shrinks away over the export one first.
        for (int waited = 0; input->shows(TITLE) && waited < 5000; waited += 20)
            window->settle(20);
        EXPECT_TRUE(input->tap(QStringLiteral("Share")));
        EXPECT_TRUE(input->waitFor(TITLE));
        const QString file = LoadImageFromURL::GetCachePathFromURL(
            manager()->previewArtworkList[std::size_t(shownIndex())].imageUrl);
        EXPECT_TRUE(input->shows(QStringLiteral("File: ") + QFileInfo(file).fileName()));
        EXPECT_TRUE(input->shows(QStringLiteral("Checkout my latest art")));
        return viewer()->findChild<PopupShare*>();
    }
    // The share's outcome has been told: `told` shows, and the success
    // notification only when `told` is it.
    void expectTold(const QString& told) {
        ASSERT_TRUE(input->waitFor(told)) << told.toStdString();
        EXPECT_EQ(input->shows(SHARED), told == SHARED);
    }
};

TEST_P(ShareFromTheViewerTest, ClosedAtOnceIsNoShareThenACopyIsOne) {
    ASSERT_NE(openShareDialog(), nullptr);
    ASSERT_TRUE(input->tap(QStringLiteral("close")));
    ASSERT_NO_FATAL_FAILURE(expectTold(NOT_SHARED));
    EXPECT_FALSE(log.contains(Log::Level::Info, QStringLiteral("LogSimpleEvent ns_share")));

    const PopupShare* dialog = openShareDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(input->tap(dialog->buttonCopyText->text()));
    // The copy is the share; × closes whatever dialog is still open over
    // the viewer.
    ASSERT_TRUE(input->tap(QStringLiteral("close")));
    ASSERT_NO_FATAL_FAILURE(expectTold(SHARED));
    EXPECT_TRUE(input->shows(QStringLiteral("Image shared successfully")));
    EXPECT_TRUE(Clipboard::text().startsWith(QStringLiteral("Checkout my latest art")))
        << Clipboard::text().toStdString();
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("LogSimpleEvent ns_share")));
}

// Opening the folder shares nothing: × after it is no share.
TEST_P(ShareFromTheViewerTest, TheFolderOpenedThenClosedIsNoShare) {
    ASSERT_NE(openShareDialog(), nullptr);
    ASSERT_TRUE(input->tap(QStringLiteral("Open folder")));
    ASSERT_TRUE(input->tap(QStringLiteral("close")));
    ASSERT_NO_FATAL_FAILURE(expectTold(NOT_SHARED));
    EXPECT_FALSE(log.contains(Log::Level::Info, QStringLiteral("LogSimpleEvent ns_share")));
}

INSTANTIATE_TEST_SUITE_P(Routes, ShareFromTheViewerTest, ::testing::Values(false, true), routeName);

} // namespace
} // namespace Tavelo::Testing
