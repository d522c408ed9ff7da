/*
 * Drives strokes through a controller into a mask layer and compares the pixels that come out,
 * first by calling the brush directly, then by sending touches to a view that may be zoomed and
 * moved. The base fixture holds a manager, its active layer and a controller bound to that
 * manager. The derived fixture lays a view and a touch area over the same objects, so the mask's
 * pixels also show what the touches did. Images read earlier serve as snapshots against which
 * undo, redo and taken-back strokes are compared.
 */
#include "platform/RuntimeFixture.h"
#include "platform/painting/PaintController.h"
#include "platform/painting/PaintManager.h"
#include "platform/painting/PaintTouchArea.h"
#include "platform/painting/PaintView.h"

#include <QBuffer>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace Tavelo;

namespace {

// A painting of a 200 × 100 picture with one active mask layer.
class PaintingTest : public ::testing::Test {
protected:
    // The controller is given the manager and no layer, so the mask has to be made active before a
    // stroke can land on it.
    PaintingTest() {
        painting.initialize({200, 100});
        mask = painting.addNewLayer();
        painting.setActiveLayer(mask);
        // 0.05 of the 200 px side gives the 10 px.
        brush.brush.size = 0.05f; // 10 px across, radius 5
    }

    QImage maskPixels() const { return mask->readPixels(mask->renderTarget().rect()); }
    // Reads the whole layer anew on each call and accepts full white alone, so a grey edge pixel
    // would count as unpainted.
    bool painted(int x, int y) const { return maskPixels().pixel(x, y) == qRgb(255, 255, 255); }
    // Needs at least one point, as front() may not be called on an empty list. A single point
    // gives a begin and an end with nothing between, which leaves one round dab.
    void stroke(const QList<QPointF>& points) {
        brush.beginStroke(points.front());
        for (qsizetype i = 1; i < points.size(); ++i)
            brush.continueStroke(points[i]);
        brush.endStroke();
    }

    // Declared before the controller that takes its address, so it is built first and destroyed
    // after it.
    PaintManager painting;
    PaintLayer* mask = nullptr;
    PaintController brush{&painting};
};

TEST_F(PaintingTest, TheMaskIsThePicturesSizeInRgbAndAllBlackWhenNothingIsPainted) {
    const QImage image = maskPixels();
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
    // Encoded as it is, the PNG carries no alpha channel.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const QImage decoded = QImage::fromData(png, "PNG");
    EXPECT_EQ(decoded.size(), QSize(200, 100));
    EXPECT_FALSE(decoded.hasAlphaChannel());
}

TEST_F(PaintingTest, AStrokeIsWhiteOnBlackWithAHardRoundEdge) {
    stroke({{50, 50}});
    const QImage image = maskPixels();
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(pixel == qRgb(255, 255, 255) || pixel == qRgb(0, 0, 0)) << x << "," << y;
            white += pixel == qRgb(255, 255, 255);
            // Measures from the pixel's centre. Pixel (53, 53) gives 3.5² + 3.5² = 24.5 and is
            // white; (54, 52) gives 4.5² + 2.5² = 26.5 and stays black. No pixel centre falls
            // exactly on the circle.
            const double dx = x + 0.5 - 50, dy = y + 0.5 - 50;
            EXPECT_EQ(pixel == qRgb(255, 255, 255), dx * dx + dy * dy <= 25) << x << "," << y;
        }
    }
    EXPECT_GT(white, 60); // about π r²
}

TEST_F(PaintingTest, AFastStrokeLeavesNoGapsBetweenFarTouchPoints) {
    // Three touch points 80 px apart, far more than the brush is wide.
    stroke({{10, 20}, {90, 20}, {170, 80}});
    for (int x = 10; x <= 90; ++x)
        ASSERT_TRUE(painted(x, 20)) << x;
    // The second leg is 100 px long. Step 40 gives t = 0.5 and pixel (130, 50); int() drops the
    // fraction, which moves the sample by less than a pixel each way, well within the radius of 5.
    for (int step = 0; step <= 80; ++step) {
        const double t = step / 80.0;
        ASSERT_TRUE(painted(int(90 + 80 * t), int(20 + 60 * t))) << step;
    }
    EXPECT_FALSE(painted(50, 40));
}

TEST_F(PaintingTest, UndoAndRedoGoThroughWholeStrokesAndANewStrokeClearsRedo) {
    const QImage empty = maskPixels();
    stroke({{20, 20}, {60, 20}, {100, 20}});
    const QImage first = maskPixels();
    stroke({{20, 70}, {180, 70}});
    const QImage both = maskPixels();
    PaintHistory& history = *painting.history();

    history.undo();
    EXPECT_EQ(maskPixels(), first);
    history.undo();
    EXPECT_EQ(maskPixels(), empty);
    EXPECT_FALSE(history.canUndo());
    history.redo();
    EXPECT_EQ(maskPixels(), first);
    history.redo();
    EXPECT_EQ(maskPixels(), both);
    EXPECT_FALSE(history.canRedo());

    // The second stroke can now be redone, until the new stroke discards it. The undo at the end
    // must therefore lead back to the first stroke alone.
    history.undo();
    stroke({{150, 10}, {150, 90}});
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(painted(20, 70));
    EXPECT_TRUE(painted(150, 50));
    history.undo();
    EXPECT_EQ(maskPixels(), first);
}

TEST_F(PaintingTest, RenderShowsUndoneStrokesGoneAndAStrokeStaysOnTheLayerItBeganOn) {
    stroke({{100, 50}});
    // In the composite, unpainted places have alpha 0, while the mask read through readPixels is
    // opaque black there.
    EXPECT_NE(qAlpha(painting.composite().pixel(100, 50)), 0);
    painting.history()->undo();
    painting.render();
    EXPECT_EQ(qAlpha(painting.composite().pixel(100, 50)), 0);

    PaintLayer* other = painting.addNewLayer();
    brush.beginStroke({30, 30});
    // Switched in mid-stroke: a controller that looked up the active layer at each point would put
    // (40, 30) on the new layer.
    painting.setActiveLayer(other);
    brush.continueStroke({40, 30});
    brush.endStroke();
    EXPECT_TRUE(painted(40, 30));
    EXPECT_EQ(qAlpha(other->renderTarget().pixel(40, 30)), 0);
}

// The view over the picture inside a 400 × 800 screen, as the mask editor
// lays it out: 400 × 200 for the 200 × 100 picture.
class PaintViewTest : public PaintingTest {
protected:
    PaintViewTest() {
        Testing::qtApp();
        screen.setSize({400, 800});
        view.setParentItem(&screen);
        view.setSize({400, 200});
        view.setPosition({0, 300});
        view.setManager(&painting);
        touch.setParentItem(&screen);
        touch.setSize(screen.size());
        touch.setView(&view);
        touch.setController(&brush);
    }

    // setParentItem sets the visual parent and passes no ownership, so the items can be plain
    // members. The screen comes first and is destroyed after its children.
    QQuickItem screen;
    PaintView view;
    PaintTouchArea touch;
};

TEST_F(PaintViewTest, AStrokeUnderZoomAndPanLandsWhereTheFingerWasOnThePicture) {
    // Zoomed 2× about its centre (200, 400) and moved 30 px right, 40 px up:
    // the picture pixel (120, 25) is now under the window point below.
    view.setScale(2);
    view.setPosition(view.position() + QPointF(30, -40));
    // Pixel (120, 25) is view point (240, 50), which lies (40, -50) from the view's centre.
    // Doubled, that is (80, -100); added to the moved centre (230, 360) it puts the finger at
    // (310, 260).
    const QPointF finger(200 + 30 + (120 * 2 - 200) * 2, 400 - 40 + (25 * 2 - 100) * 2);
    touch.pointerDown(1, finger);
    touch.pointerUp(1);
    EXPECT_TRUE(painted(120, 25));
    EXPECT_FALSE(painted(130, 25));
    EXPECT_NEAR(view.picturePoint(finger).x(), 120, 1e-9);
    EXPECT_NEAR(view.picturePoint(finger).y(), 25, 1e-9);
}

TEST_F(PaintViewTest, TwoFingersNeverPaintAndTakeBackTheFirstFingersStroke) {
    QList<QList<QPointF>> gestures;
    QObject::connect(&touch, &PaintTouchArea::pointerDownEvent,
                     [&](const QList<QPointF>& touches) { gestures.append(touches); });
    // Window point (100, 350) is (100, 50) in the view and (50, 25) in the picture; the move ends
    // at (60, 25), so pixel (55, 25) lies on the stroke.
    touch.pointerDown(1, {100, 350});
    touch.pointersMoved({{1, {120, 350}}});
    EXPECT_TRUE(painted(55, 25));
    touch.pointerDown(2, {300, 350});
    EXPECT_EQ(maskPixels(), PaintLayer({200, 100}).readPixels({0, 0, 200, 100}));
    EXPECT_EQ(view.shown().pixel(55, 25), 0u);
    touch.pointersMoved({{1, {90, 360}}, {2, {320, 340}}});
    touch.pointerUp(2);
    touch.pointersMoved({{1, {60, 380}}}); // the finger left behind does not paint
    touch.pointerUp(1);
    EXPECT_EQ(maskPixels(), PaintLayer({200, 100}).readPixels({0, 0, 200, 100}));
    EXPECT_FALSE(painting.history()->canUndo());
    ASSERT_EQ(gestures.size(), 2); // two fingers, then the one left
    EXPECT_EQ(gestures[0].size(), 2);

    touch.pointerDown(PaintTouchArea::MOUSE_ID, {100, 350}); // once all are up, paints again
    touch.pointerUp(PaintTouchArea::MOUSE_ID);
    EXPECT_TRUE(painted(50, 25));
}

TEST_F(PaintViewTest, TheViewShowsThePaintingInItsTint) {
    view.setTint(QColor("#6A5BE4"));
    stroke({{100, 50}});
    // QColor drops the alpha of a QRgb and name() writes lower-case hex, hence the spelling here.
    EXPECT_EQ(QColor(view.shown().pixel(100, 50)).name(), "#6a5be4");
    EXPECT_EQ(qAlpha(view.shown().pixel(10, 10)), 0);
}

} // namespace
