/*
 * Checks the mask editor from opening to leaving, mostly without its layout: the tests call the
 * paint controller, the buttons and OnFinish() directly. Strokes are given in picture pixels, and
 * results are read from the mask layer, the files in the data folder, the inpainting configuration
 * and the app's state. Finishing writes the mask and the picture copy and replaces the
 * configuration; going back or failing must leave the earlier ones as they were. Scene changes
 * show only after a frame has run, so tests call runFrames(1) before asking for the active scene.
 */
#include "platform/painting/PaintLayer.h"
#include "screens_inpaint/InpaintFixture.h"

#include <QDir>
#include <QFile>

namespace Tavelo::Testing {
namespace {

using InpaintScreenTest = InpaintFixture;

// Pixels that are white (painted) in an RGB mask.
int whitePixels(const QImage& mask) {
    // The comparison adds 1 or 0 per pixel and is exact, so a grey pixel would not be counted as
    // painted.
    int count = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            count += mask.pixel(x, y) == qRgb(255, 255, 255);
    return count;
}

TEST(InpaintFitTest, ThePictureKeepsTheWidthUnlessItWouldBeTallerThanTheSketchArea) {
    struct Case {
        double width;
        QSizeF area;
        int artworkWidth, artworkHeight;
        QSizeF fitted;
    };
    // In the first case the full width of 1000 would need 1000 × 1152 / 768 = 1500 of height; with
    // only 1200 there, the width becomes 1200 × 768 / 1152 = 800. The exact fit of 618 belongs to
    // the branch that keeps the width. A recorded size of 0 × 0 has no shape to keep.
    const Case cases[] = {
        {1000, {1000, 1200}, 768, 1152, {800, 1200}}, // 1500 high would overflow
        {412, {412, 640}, 512, 512, {412, 412}},
        {412, {412, 640}, 828, 512, {412, 412.0 * 512 / 828}},
        {412, {412, 618}, 512, 768, {412, 618}},                // exactly the area's height
        {412, {2000, 300}, 512, 828, {300.0 * 512 / 828, 300}}, // the area's width is no limit
        {412, {412, 640}, 0, 0, {412, 640}},                    // no recorded size: the whole area
    };
    for (const Case& c : cases) {
        const QSizeF fitted =
            UIInpaintScreen::fitImage(c.width, c.area, c.artworkWidth, c.artworkHeight);
        EXPECT_DOUBLE_EQ(fitted.width(), c.fitted.width())
            << c.artworkWidth << "x" << c.artworkHeight;
        EXPECT_DOUBLE_EQ(fitted.height(), c.fitted.height())
            << c.artworkWidth << "x" << c.artworkHeight;
    }
}

TEST_F(InpaintScreenTest, StartUpShowsThePictureFittedAndPaintsOnAMaskOfItsPixelSize) {
    previewPicture(96, 144);
    UIInpaintScreen* screen = openEditor(QSizeF(412, 600));
    ASSERT_TRUE(screen && screen->isPainting());
    EXPECT_TRUE(screen->imageLoaded);
    EXPECT_EQ(screen->image->texture().size(), QSize(96, 144));
    // The full width of 412 would need 412 × 144 / 96 = 618 of height, more than the 600
    // available, so the height decides and the width is 600 × 96 / 144 = 400.
    EXPECT_EQ(screen->image->size(), QSizeF(400, 600));
    // The mask has the picture's own pixels, not the 400 × 600 it is shown at, so the view's size
    // has no effect on the mask's resolution.
    EXPECT_EQ(screen->maskLayer->size(), QSize(96, 144));
    EXPECT_EQ(screen->paintManager->activeLayer(), screen->maskLayer);
    EXPECT_TRUE(screen->buttonFinish->interactable());
    EXPECT_EQ(screen->statusText(), QString());

    // The slider's first value is not applied; every move is, times 0.05.
    EXPECT_FLOAT_EQ(screen->paintController->brushSize(), 0.05f);
    // 1.5 × 0.05 = 0.075. The radius is half of that share of the mask's 96 pixel width: 3.6
    // pixels.
    screen->sliderPenSize->setValue(1.5f);
    EXPECT_FLOAT_EQ(screen->paintController->brushSize(), 0.075f);
    EXPECT_NEAR(screen->paintController->brushRadius(), 0.075 * 96 / 2, 1e-5);
}

TEST_F(InpaintScreenTest, FinishingWritesTheMaskAndTheCopyAndStartsTheInpaintConfigurationAfresh) {
    const QByteArray picture = previewPicture(120, 80);
    AppManager::instance()->setIsGuidedMode(false);
    // What an earlier visit left: another mask, other paths, other settings.
    inpaint().denoise_strength = 0.3f;
    // These values are set and saved before the editor opens, so that the checks after finishing
    // can tell a fresh configuration from one that was merely updated.
    inpaint().imageMaskPath = QStringLiteral("/elsewhere/old_mask.png");
    inpaint().save();
    UIInpaintScreen* screen = openEditor();
    ASSERT_TRUE(screen && screen->isPainting());
    // A level stroke 60 pixels long at y = 40, in picture pixels.
    screen->paintController->beginStroke({30, 40});
    screen->paintController->continueStroke({90, 40});
    screen->paintController->endStroke();

    // Done replaces the editor at once: nothing of it is read afterwards.
    const double radius = screen->paintController->brushRadius();
    screen->buttonFinish->click();
    // The files are read before another frame runs: finishing writes them within the click.
    const Png mask = readPng(dataFile(UIInpaintScreen::MASK_FILE));
    EXPECT_EQ(mask.width, 120);
    EXPECT_EQ(mask.height, 80);
    EXPECT_EQ(mask.bitDepth, 8);
    EXPECT_EQ(mask.colorType, 2); // RGB, no alpha
    // Only white and black: the stroke's capsule, the rest untouched.
    EXPECT_EQ(mask.pixels.pixel(60, 40), qRgb(255, 255, 255));
    // Two pixels beyond the brush radius below the stroke's start, just outside the painted shape.
    EXPECT_EQ(mask.pixels.pixel(30, 40 + int(radius) + 2), qRgb(0, 0, 0));
    EXPECT_EQ(mask.pixels.pixel(5, 5), qRgb(0, 0, 0));
    // The straight part alone covers length times diameter, 60 × 2 × radius; with a radius of 3
    // that is 360. The round ends add to it, so the count has to be larger.
    EXPECT_GT(whitePixels(mask.pixels), 60 * 2 * int(radius));
    EXPECT_EQ(DataFolder::readBytes(UIInpaintScreen::INPUT_FILE),
              picture); // JPEG bytes as they were

    // The prompts, size, model, tags and networks follow the previewed artwork, while steps and
    // denoise strength come from the inpainting defaults. The 0.3 saved above must not show
    // through.
    const PromptConfig& config = inpaint();
    EXPECT_EQ(config.positive_prompt, QStringLiteral("a red fox in the snow"));
    EXPECT_EQ(config.negative_prompt, QStringLiteral("blurry"));
    EXPECT_EQ(config.width, 120);
    EXPECT_EQ(config.base_model_id, 77);
    EXPECT_EQ(config.selectedTags, (std::vector<int>{3, 1}));
    ASSERT_EQ(config.selectedAiNetworks.size(), 1u);
    EXPECT_FLOAT_EQ(config.selectedAiNetworks[0].weight, 0.8f);
    EXPECT_EQ(config.steps, 20);                     // the inpainting default, not the artwork's
    EXPECT_FLOAT_EQ(config.denoise_strength, 0.75f); // the earlier value is gone
    EXPECT_EQ(config.imageInputPath, dataFile(UIInpaintScreen::INPUT_FILE));
    EXPECT_EQ(config.imageMaskPath, dataFile(UIInpaintScreen::MASK_FILE));
    // The stored text equals the configuration in memory, so finishing also saved it and a later
    // load gives the same settings.
    EXPECT_EQ(PreferenceStore::instance().getString(PromptConfig::storageKey(RequestType::INPAINT)),
              config.Serialize());

    EXPECT_EQ(AppManager::instance()->state(), AppManager::State::INPUT_PROMPT);
    // The state above has already changed at this point; the scene follows with the next frame.
    engine->runFrames(1);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_INPAINT);
    // Back from there goes where the inpainting screen was entered from, not
    // into the editor again.
    EXPECT_EQ(AppManager::PREVIOUS_SCREEN.top(), AppManager::LOGIN_SCREEN);
}

TEST_F(InpaintScreenTest, FinishingWithoutPaintingWritesABlackMaskAndGuidedModeGetsTheResult) {
    previewPicture(64, 48);
    AppManager::instance()->setIsGuidedMode(true);
    UIInpaintScreen* screen = openEditor();
    ASSERT_TRUE(screen && screen->isPainting());
    // Called directly instead of through the button to get at the result, which is true only when
    // finishing succeeded.
    EXPECT_TRUE(screen->OnFinish());
    const Png mask = readPng(dataFile(UIInpaintScreen::MASK_FILE));
    ASSERT_EQ(mask.pixels.size(), QSize(64, 48));
    EXPECT_EQ(mask.colorType, 2);
    // The file is written in full even without a stroke: the right size, RGB, and every pixel
    // black where checked, none white.
    EXPECT_EQ(whitePixels(mask.pixels), 0);
    EXPECT_EQ(mask.pixels.pixel(10, 10), qRgb(0, 0, 0));
    engine->runFrames(1);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_GUIDEDMODE);
    // Not where the editor was opened from: a normal forward move.
    EXPECT_EQ(AppManager::PREVIOUS_SCREEN.top(), AppManager::INPAINT_SCREEN);
}

TEST_F(InpaintScreenTest, UndoAndRedoGoThroughWholeStrokesAndANewStrokeDropsTheRedoSteps) {
    previewPicture(100, 100);
    UIInpaintScreen* screen = openEditor();
    ASSERT_TRUE(screen && screen->isPainting());
    PaintController& pen = *screen->paintController;
    // Goes through the midpoint, so one stroke consists of several segments; undo must still take
    // it back as one step.
    const auto stroke = [&pen](QPointF from, QPointF to) {
        pen.beginStroke(from);
        pen.continueStroke((from + to) / 2);
        pen.continueStroke(to);
        pen.endStroke();
    };
    // Reads the layer anew on each call, so every check sees the mask as the last step left it.
    const auto mask = [screen] { return screen->maskLayer->readPixels({0, 0, 100, 100}); };
    const auto white = [&](int x, int y) { return mask().pixel(x, y) == qRgb(255, 255, 255); };
    // Undo and redo are on exactly when they have something to do.
    const auto offers = [screen](bool undo, bool redo) {
        return screen->buttonUndo->interactable() == undo &&
               screen->buttonRedo->interactable() == redo;
    };

    EXPECT_TRUE(offers(false, false));
    screen->buttonRedo->click(); // nothing to redo yet
    stroke({10, 10}, {90, 10});
    stroke({10, 90}, {90, 90});
    EXPECT_TRUE(offers(true, false));
    // Takes back the lower stroke only, leaving one step on either side, which is why both buttons
    // are on.
    screen->buttonUndo->click();
    EXPECT_TRUE(offers(true, true));
    EXPECT_TRUE(white(50, 10));
    EXPECT_FALSE(white(50, 90));
    screen->buttonUndo->click();
    EXPECT_EQ(whitePixels(mask()), 0);
    EXPECT_TRUE(offers(false, true));
    // If this click counted as a step, the single redo that follows would not bring back the upper
    // stroke.
    screen->buttonUndo->click(); // nothing left: no change
    screen->buttonRedo->click();
    EXPECT_TRUE(white(50, 10));
    EXPECT_FALSE(white(50, 90));
    // The composite that the view shows follows the undo too.
    EXPECT_EQ(qAlpha(screen->paintManager->composite().pixel(50, 10)), 255);

    // A vertical stroke from y = 20 to 80. With a radius of 0.05 × 100 / 2 = 2.5 it stays clear of
    // the probes at y = 10 and y = 90, so each probe answers for one stroke.
    stroke({50, 20}, {50, 80});
    EXPECT_TRUE(offers(true, false));
    screen->buttonRedo->click(); // the second stroke is gone for good
    EXPECT_FALSE(white(50, 90));
    EXPECT_TRUE(white(50, 50));
    // Only the vertical stroke goes; the redone upper stroke is still an earlier step of its own.
    screen->buttonUndo->click();
    EXPECT_FALSE(white(50, 50));
    EXPECT_TRUE(white(50, 10));
}

TEST_F(InpaintScreenTest, AMissingOrUnreadablePictureIsLoggedAndOnlyBackDoesAnything) {
    struct Case {
        const char* name;
        QByteArray fileBytes; // empty: no file at all
        QString logLine;
    };
    const QString missing = dataFile(PICTURE_FILE);
    const Case cases[] = {
        {"missing", {}, QStringLiteral("File not found: ") + missing},
        {"damaged", "not a picture at all", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes a good picture and makes the artwork again for each case, so the second case does
        // not depend on the file the first one removed.
        previewPicture(32, 32);
        if (c.fileBytes.isEmpty())
            ASSERT_TRUE(DataFolder::remove(PICTURE_FILE));
        else
            ASSERT_TRUE(DataFolder::writeBytes(PICTURE_FILE, c.fileBytes));
        inpaint().imageMaskPath = QStringLiteral("/earlier/mask.png");
        // Taken after the marker path is set, so that a finish which changed the path or anything
        // else serialized would show at the end of the case.
        const QString configBefore = inpaint().Serialize();

        // Painting never starts here, so the wait runs to its limit; one second keeps that short.
        UIInpaintScreen* screen = openEditor(QSizeF(412, 640), 1);
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->isPainting());
        EXPECT_FALSE(screen->paintManager->isInitialized());
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(loggedError(c.logLine));
        } else {
            EXPECT_FALSE(screen->image->visible());
            bool logged = false;
            // Only the start of the message is compared, since no full text is given for the
            // damaged file.
            for (const Log::Line& line : log.lines())
                logged |= line.level == Log::Level::Error &&
                          line.text.startsWith(QStringLiteral("Error loading image: "));
            EXPECT_TRUE(logged);
        }
        EXPECT_FALSE(screen->statusText().isEmpty());

        // The click and the direct call are both tried: neither may write a file, and the call
        // reports failure.
        screen->buttonFinish->click();
        EXPECT_FALSE(screen->OnFinish());
        EXPECT_FALSE(DataFolder::exists(UIInpaintScreen::MASK_FILE));
        EXPECT_FALSE(DataFolder::exists(UIInpaintScreen::INPUT_FILE));
        screen->buttonBack->click();
        engine->runFrames(1);
        EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_INPAINT);
        // Leaving by Back must not touch the configuration either, although the editor never got
        // as far as painting.
        EXPECT_EQ(inpaint().Serialize(), configBefore);
    }
}

TEST_F(InpaintScreenTest, BackLeavesTheEarlierMaskAndConfigurationAsTheyWere) {
    previewPicture(40, 40);
    // These bytes are no PNG, so a mask written over them could not go unnoticed.
    ASSERT_TRUE(DataFolder::writeBytes(UIInpaintScreen::MASK_FILE, "earlier mask"));
    inpaint().imageMaskPath = dataFile(UIInpaintScreen::MASK_FILE);
    inpaint().imageInputPath = QStringLiteral("/earlier/input.png");
    const QString configBefore = inpaint().Serialize();
    UIInpaintScreen* screen = openEditor();
    ASSERT_TRUE(screen && screen->isPainting());
    // A stroke without a move, so that there is painting to discard when Back is pressed.
    screen->paintController->beginStroke({20, 20});
    screen->paintController->endStroke();
    screen->buttonBack->click();
    engine->runFrames(1);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_INPAINT);
    // Finishing would set INPUT_PROMPT; Back leaves the app browsing.
    EXPECT_EQ(AppManager::instance()->state(), AppManager::State::BROWSING);
    EXPECT_EQ(DataFolder::readBytes(UIInpaintScreen::MASK_FILE), QByteArray("earlier mask"));
    EXPECT_FALSE(DataFolder::exists(UIInpaintScreen::INPUT_FILE));
    EXPECT_EQ(inpaint().Serialize(), configBefore);
}

TEST_F(InpaintScreenTest, AWriteFailureIsReportedAndLeavesTheConfigurationAndThePairOfFiles) {
    previewPicture(40, 40);
    // The earlier pair, and a mask that cannot be replaced (a folder holds its name).
    ASSERT_TRUE(DataFolder::writeBytes(UIInpaintScreen::INPUT_FILE, "earlier picture"));
    // A folder under the mask's name makes writing the file fail without needing special
    // permissions.
    ASSERT_TRUE(QDir().mkpath(dataFile(UIInpaintScreen::MASK_FILE)));
    inpaint().imageInputPath = dataFile(UIInpaintScreen::INPUT_FILE);
    const QString configBefore = inpaint().Serialize();
    UIInpaintScreen* screen = openEditor();
    ASSERT_TRUE(screen && screen->isPainting());

    EXPECT_FALSE(screen->OnFinish());
    const QList<QObject*> shown = screen->uiNotifications->launcher()->shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->property("title").toString(), QStringLiteral("Couldn't save the mask"));
    // The earlier picture has to survive a failed mask. Replacing it first would leave a new
    // picture beside an old mask, and the stored configuration would point at a pair that does not
    // match.
    EXPECT_EQ(DataFolder::readBytes(UIInpaintScreen::INPUT_FILE), QByteArray("earlier picture"));
    EXPECT_EQ(inpaint().Serialize(), configBefore);
    EXPECT_NE(AppManager::instance()->state(), AppManager::State::INPUT_PROMPT);
    engine->runFrames(1);
    // The editor stays open after the failure, which is what makes the second attempt below
    // possible with the same screen object.
    EXPECT_EQ(scenes->activeSceneName(), AppManager::INPAINT_SCREEN);

    // Once the name is free again the same editor finishes.
    ASSERT_TRUE(QDir(dataFile(UIInpaintScreen::MASK_FILE)).removeRecursively());
    // The failed attempt must not have used up the editor: the same layer is written again, now
    // with success.
    EXPECT_TRUE(screen->OnFinish());
    EXPECT_EQ(readPng(dataFile(UIInpaintScreen::MASK_FILE)).width, 40);
}

} // namespace
} // namespace Tavelo::Testing
