/*
 * Opens the artwork viewer on prepared lists and calls its button handlers directly, then compares
 * the app's preview index and list with what the widgets show. The index counts within the app's
 * preview list; in the gallery's browsing state that list is one window of a longer gallery, and a
 * second index holds where the window starts. The tests run from a lone entry through batch grids,
 * wrapping and window changes to sizes, empty lists and lost files.
 */
#include "screens_viewer/ViewerFixture.h"
#include "ui/LoadImageFromURL.h"

#include <QDir>
#include <gtest/gtest.h>

namespace Tavelo::Testing {

namespace {

using State = AppManager::State;

class ViewerBrowsingTest : public ViewerFixture {
protected:
    void SetUp() override { startUp(); }

    // Reads the list without a bounds check, so it needs a non-empty list and a valid index.
    QString shownId() const { return app->previewArtworkList[app->previewArtworkIndex].id; }
};

TEST_F(ViewerBrowsingTest, OneEntryShowsItsInfoAndNoBrowsing) {
    UIEditArtworkScreen* screen = openViewer(artworks(1, 512, 828), 0);
    ASSERT_TRUE(screen->OneImage->active());
    EXPECT_TRUE(screen->textInfo->visible());
    EXPECT_EQ(screen->textInfo->text(),
              QStringLiteral("Prompt: a lighthouse at dusk, art0\nSize: 512x828"));
    EXPECT_FALSE(screen->buttonNextImage->visible());
    EXPECT_FALSE(screen->buttonPrevImage->visible());
    for (const UIEditArtworkImagePreview* slot : screen->smallImagePreviewList)
        EXPECT_FALSE(slot->shown());
    // The big preview must hold the full file: the fixture's thumbnail of this artwork is only
    // 128x207.
    EXPECT_EQ(screen->bigImagePreview->getImagePicture().size(), QSize(512, 828));
    EXPECT_TRUE(screen->bigImagePreview->mask->active());
}

// Entry 0 is the grid and entries 1 to 4 are its pictures. A tap raises the quarter's number
// counted from 1, and the viewer adds it to the grid's index, so quarter 4 opens entry 0 + 4 = 4.
TEST_F(ViewerBrowsingTest, TheGridOfAFourPictureJobOpensTheTappedQuartersPicture) {
    UIEditArtworkScreen* screen = openViewer(artworks(5, 512, 512, 4), 0);
    ASSERT_TRUE(screen->showingGridEntry());
    for (UIButton* button : {screen->buttonExport, screen->buttonSendTo, screen->buttonSave}) {
        EXPECT_FALSE(button->interactable());
        EXPECT_EQ(button->color(), QColor(screen->greyHtml));
    }
    EXPECT_TRUE(screen->buttonRegenerate->interactable());
    EXPECT_TRUE(screen->smallImagePreviewList[0]->isShowBoundingBox);
    // Five entries fill slots 0 to 4, so the sixth slot stays hidden.
    EXPECT_FALSE(screen->smallImagePreviewList[5]->shown());

    screen->detectButtonTapPosition->OnPointerDownEvent.raise(4);
    EXPECT_EQ(app->previewArtworkIndex, 4);
    EXPECT_TRUE(screen->smallImagePreviewList[4]->isShowBoundingBox);
    EXPECT_FALSE(screen->smallImagePreviewList[0]->isShowBoundingBox);
    for (UIButton* button : {screen->buttonExport, screen->buttonSendTo, screen->buttonSave}) {
        EXPECT_TRUE(button->interactable());
        EXPECT_EQ(button->color(), QColor(screen->purpleHtml));
    }
    // Away from the grid a tap on the picture jumps nowhere.
    screen->detectButtonTapPosition->OnPointerDownEvent.raise(1);
    EXPECT_EQ(app->previewArtworkIndex, 4);
}

TEST_F(ViewerBrowsingTest, AnImageInputBatchHasItsGridAfterTheInputPicture) {
    // The pipeline's order for a four-picture image-to-image job: the input
    // picture, the grid, the four pictures; it opens on the grid.
    app->generateImageRequestType = RequestType::IMG2IMG;
    // The fixture gives every artwork a text-to-image config, so the request type set on the app
    // before opening is what marks this batch as image-to-image. The grid is then entry 1, and
    // quarter 4 leads to entry 1 + 4 = 5.
    UIEditArtworkScreen* screen = openViewer(artworks(6, 512, 512, 4), 1);
    ASSERT_TRUE(screen->showingGridEntry());
    EXPECT_FALSE(screen->buttonSave->interactable());
    screen->detectButtonTapPosition->OnPointerDownEvent.raise(4);
    EXPECT_EQ(app->previewArtworkIndex, 5);
    EXPECT_TRUE(screen->buttonSave->interactable());
    screen->OnExpandImageButton(0); // the input picture is not the grid
    EXPECT_FALSE(screen->showingGridEntry());
    screen->detectButtonTapPosition->OnPointerDownEvent.raise(2);
    EXPECT_EQ(app->previewArtworkIndex, 0);
}

// In the default editing state the list is the whole result set, so with three entries next goes
// from 2 to 0 and previous from 0 back to 2.
TEST_F(ViewerBrowsingTest, AfterAJobNextAndPreviousWrapRoundTheResults) {
    UIEditArtworkScreen* screen = openViewer(artworks(3), 2);
    screen->OnNextButton();
    EXPECT_EQ(app->previewArtworkIndex, 0);
    screen->OnPrevButton();
    EXPECT_EQ(app->previewArtworkIndex, 2);
    screen->OnExpandImageButton(1);
    EXPECT_EQ(shownId(), QStringLiteral("art1"));
}

TEST_F(ViewerBrowsingTest, BrowsingPastTheWindowLoadsTheNeighbouringWindowOfTheGallery) {
    std::vector<Artwork> gallery = artworks(12);
    // Puts the first five of the twelve artworks into the app's preview list, starting at 0. The
    // copy on the next line is needed because browsing replaces that list, and the checks below
    // compare with the first window's last entry.
    GenerationPipeline::instance()->loadMyArtworkAsPreview(gallery, 0, 5, 4);
    const std::vector<Artwork> firstWindow = app->previewArtworkList;
    UIEditArtworkScreen* screen = openViewer(firstWindow, 4, State::BROWSING);

    screen->OnNextButton();
    EXPECT_EQ(app->startMyArtworkIndex, 5);
    EXPECT_EQ(app->previewArtworkIndex, 0);
    const QString firstOfNext = shownId();
    EXPECT_NE(firstOfNext, firstWindow.back().id);
    screen->OnNextButton();
    EXPECT_EQ(app->previewArtworkIndex, 1);

    // The first step goes from index 1 to 0 inside the second window; the next one crosses its
    // edge, so the window start falls from 5 to 0 and the index lands on 4, the last of the first
    // window.
    screen->OnPrevButton();
    screen->OnPrevButton();
    EXPECT_EQ(app->startMyArtworkIndex, 0);
    EXPECT_EQ(app->previewArtworkIndex, 4);
    EXPECT_EQ(shownId(), firstWindow.back().id);
    EXPECT_TRUE(screen->smallImagePreviewList[4]->isShowBoundingBox);
}

TEST_F(ViewerBrowsingTest, TheLargePictureFitsTheAreaAndEveryArtworkStartsFromItsFullWidth) {
    std::vector<Artwork> list = artworks(2);
    // A picture three times as tall as it is wide is limited by the area's height, which leaves
    // its width at a third of that height.
    list[0] = artwork(QStringLiteral("tall"), 512, 1536);
    UIEditArtworkScreen* screen = openViewer(list, 0);
    const QSizeF area = screen->SketchArea;
    EXPECT_DOUBLE_EQ(screen->bigImagePreview->size().height(), area.height());
    EXPECT_DOUBLE_EQ(screen->bigImagePreview->size().width(), 512.0 * area.height() / 1536.0);

    screen->OnNextButton();
    // The square picture gets the area's full width, so the narrower size of the tall one before
    // it is not carried over.
    EXPECT_EQ(screen->bigImagePreview->size(), QSizeF(area.width(), area.width()));

    screen->OnShowFullscreenPreview();
    EXPECT_TRUE(screen->fullscreenPreview->active());
    EXPECT_EQ(screen->fullscreenPreviewImage->size(),
              QSizeF(screen->fullscreenArea().width(), screen->fullscreenArea().width()));
    EXPECT_FALSE(screen->fullscreenPreviewImage->texture().isNull());
    screen->OnCloseFullscreenPreview();
    EXPECT_FALSE(screen->fullscreenPreview->active());
}

TEST_F(ViewerBrowsingTest, BadListsAndMissingPicturesShowWhatIsThereWithoutFailing) {
    UIEditArtworkScreen* screen = openViewer({}, 0);
    EXPECT_FALSE(screen->OneImage->active());
    EXPECT_TRUE(loggedInfo(QStringLiteral(" AppManager.instance.previewArtwork is null or empty")));
    // With no entry to work on, each of these handlers has to return without touching the list or
    // opening the fullscreen view.
    screen->OnNextButton();
    screen->OnShowFullscreenPreview();
    screen->OnDownloadImage();
    screen->OnGenerateButton();
    EXPECT_FALSE(screen->fullscreenPreview->active());

    // A picture file that has gone, and an index past the list's end.
    std::vector<Artwork> list = artworks(2);
    // Only the full picture's file goes; the thumbnail is a separate file and stays, so the small
    // slot can still fill while the viewer opens on entry 0.
    DataFolder::remove(LoadImageFromURL::GetCachePathFromURL(list[1].imageUrl));
    scenes->loadScene(AppManager::LOGIN_SCREEN);
    screen = openViewer(list, 0);
    // Index 7 in a list of two ends on 1, the last valid entry, which is also the one whose file
    // was removed.
    screen->OnExpandImageButton(7);
    EXPECT_EQ(app->previewArtworkIndex, 1);
    engine->runFrames(3);
    EXPECT_FALSE(screen->bigImagePreview->imageOutput->visible());
    // Without a picture there is nothing to save: no notification appears, and the folder behind
    // the fixture's photo album stays empty.
    screen->OnDownloadImage();
    EXPECT_TRUE(notificationTexts(*screen->uiNotifications).isEmpty());
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

} // namespace

} // namespace Tavelo::Testing
