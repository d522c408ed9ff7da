// A batch of four as a user browses it, by taps on both routes: the viewer
// opens on the grid with the commands for one picture off, a tap on a
// quarter opens that picture, next and previous step through the batch and
// round; then the four kept artworks in the gallery's window of five, paged
// to the neighbouring windows at either end, and one sent on to
// image-to-image with its picture.

#include "e2e/ViewerRoad.h"
#include "platform/ItemLocator.h"
#include "screens/generate/creating/UICreatingArtworkScreen.h"
#include "ui/LoadImageFromURL.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

class BatchBrowsingTest : public ViewerRoad {
protected:
    // A tap on the large picture at fractions of its width and height.
    void tapPictureAt(double across, double down) {
        const QRectF picture =
            ItemLocator::visibleSceneRect(input->find(QStringLiteral("bigPicture")));
        input->tapAt(picture.topLeft() +
                     QPointF(picture.width() * across, picture.height() * down));
    }
    // The commands that act on one picture are on, or none is.
    void expectPictureCommands(bool usable, const char* where) {
        for (UIButton* command : {viewer()->buttonSave, viewer()->buttonExport,
                                  viewer()->buttonSendTo, viewer()->buttonUpScale})
            EXPECT_EQ(command->interactable(), usable)
                << where << ": " << command->text().toStdString();
    }
    void browse(const char* direction, int times = 1) {
        for (int step = 0; step < times; ++step)
            ASSERT_TRUE(input->tap(QString::fromLatin1(direction))) << direction << ' ' << step;
    }
};

TEST_P(BatchBrowsingTest, FourPicturesBrowsedFromTheGridThenFromTheGallery) {
    ASSERT_NO_FATAL_FAILURE(startAsGuest());
    ASSERT_NO_FATAL_FAILURE(generateFromText(QStringLiteral("lanterns over a river"), "4"));
    const auto* creating = qobject_cast<UICreatingArtworkScreen*>(
        scenes->controller(AppManager::CREATING_ARTWORK_SCREEN));
    ASSERT_NE(creating, nullptr);
    EXPECT_TRUE(creating->FourImage->active());

    // From the job's end to the grid and every small preview shown, in the
    // app's window.
    QElapsedTimer sinceJobEnd;
    const auto connection =
        QObject::connect(manager(), &AppManager::stateChanged, [&](State state) {
            if (state == State::EDITING_IMAGE)
                sinceJobEnd.start();
        });
    ASSERT_NO_FATAL_FAILURE(followJobToViewer());
    QObject::disconnect(connection);
    ASSERT_TRUE(sinceJobEnd.isValid());
    const qint64 handOverMs = sinceJobEnd.elapsed();
    RecordProperty("job_end_to_grid_ms", int(handOverMs));
    std::printf("[ figure ] %s: job's end to the viewer showing the grid and four previews: "
                "%lld ms\n",
                selfHosted() ? "self-hosted" : "hosted", static_cast<long long>(handOverMs));

    // The grid first, with nothing that acts on one picture.
    ASSERT_EQ(manager()->previewArtworkList.size(), 5u);
    EXPECT_TRUE(viewer()->showingGridEntry());
    expectPictureCommands(false, "the grid");
    // Tapped while off, a command says what would turn it on, and does nothing.
    for (const auto& [command, reason] : {std::pair{"Save", "Open one picture to save it"},
                                          std::pair{"Send to", "Open one picture to send it on"}}) {
        ASSERT_TRUE(input->tap(QString::fromLatin1(command)));
        EXPECT_TRUE(input->waitFor(QString::fromLatin1(reason))) << command;
        EXPECT_EQ(manager()->state(), State::EDITING_IMAGE);
    }
    EXPECT_FALSE(viewer()->textInfo->visible());
    EXPECT_FALSE(input->shows(QStringLiteral("like"))) << "a grid has no likes";

    // A quarter opens its picture; previous from the first picture is the
    // grid again, next from the last wraps round to it.
    tapPictureAt(0.25, 0.25);
    EXPECT_EQ(shownIndex(), 1);
    expectPictureCommands(true, "the top left picture");
    EXPECT_TRUE(input->waitFor(QStringLiteral("like")));
    ASSERT_NO_FATAL_FAILURE(browse("previous"));
    EXPECT_EQ(shownIndex(), 0);
    EXPECT_TRUE(viewer()->showingGridEntry());
    expectPictureCommands(false, "the grid again");
    tapPictureAt(0.75, 0.75);
    EXPECT_EQ(shownIndex(), 4);
    expectPictureCommands(true, "the bottom right picture");
    ASSERT_NO_FATAL_FAILURE(browse("next"));
    EXPECT_EQ(shownIndex(), 0);
    EXPECT_TRUE(viewer()->showingGridEntry());

    // The kept four, newest first, in the gallery. The app has no gallery
    // screen yet to tap a card on: the viewer is opened as a card opens it
    // (browsing, a window of five from the tapped one, over the screen
    // below), everything after by taps.
    ASSERT_TRUE(waitFor([] { return ArtworkStore::instance()->uploadsUnderWay() == 0; }));
    ASSERT_EQ(manager()->myArtworkList().size(), 4u);
    ASSERT_TRUE(input->tap(QStringLiteral("back")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
    ASSERT_TRUE(manager()->SetState(State::BROWSING));
    manager()->loadMyArtworkAsPreview(manager()->myArtworkList(), 0,
                                      UIEditArtworkScreen::WINDOW_SIZE, 0);
    manager()->LoadSceneAdditiveAsync(AppManager::EDIT_ARTWORK_SCREEN);
    ASSERT_TRUE(waitFor([this] { return viewerReady(); }));
    ASSERT_TRUE(input->waitFor(QStringLiteral("like")));
    EXPECT_FALSE(viewer()->showingGridEntry());
    expectPictureCommands(true, "a kept artwork");

    // Next past the window's end pages to the next window of five, previous
    // past its start back to the one before, at its last entry.
    ASSERT_NO_FATAL_FAILURE(browse("next", 5));
    EXPECT_EQ(manager()->startMyArtworkIndex, 5) << "the next window of five";
    EXPECT_EQ(shownIndex(), 0);
    ASSERT_TRUE(waitFor([this] { return viewerReady(); }));
    ASSERT_NO_FATAL_FAILURE(browse("previous"));
    EXPECT_EQ(manager()->startMyArtworkIndex, 0);
    EXPECT_EQ(shownIndex(), 4);
    ASSERT_NO_FATAL_FAILURE(browse("next"));
    EXPECT_EQ(manager()->startMyArtworkIndex, 5);
    EXPECT_EQ(shownIndex(), 0);
    ASSERT_TRUE(waitFor([this] { return viewerReady(); }));

    // Sent on to image-to-image with its picture.
    const Artwork sent = manager()->previewArtworkList[0];
    ASSERT_TRUE(input->tap(QStringLiteral("Send to")));
    ASSERT_TRUE(input->tap(QStringLiteral("Image to image")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_IMG2IMG));
    const auto picture = manager()->getPromptConfig(RequestType::IMG2IMG)->imageInputPath;
    EXPECT_EQ(picture, LoadImageFromURL::GetCachePathFromURL(sent.imageUrl));
    EXPECT_TRUE(picture && QFileInfo::exists(*picture));
    EXPECT_TRUE(log.contains(Log::Level::Info,
                             QStringLiteral("LogSimpleEvent ns_send_to key=sendTo, val=Img2Img")));
    expectNoTokenLogged();
}

INSTANTIATE_TEST_SUITE_P(Routes, BatchBrowsingTest, ::testing::Values(false, true), routeName);

} // namespace
} // namespace Tavelo::Testing
