#include "platform/RuntimeFixture.h"
#include "platform/painting/PaintTouchArea.h"
#include "screens/generate/maskeditor/TwoFingerControl.h"

#include <QQuickItem>
#include <gtest/gtest.h>

using namespace Tavelo;

namespace {

// A 400 × 800 screen (centre 200, 400) with a 400 × 200 target whose centre
// starts at `centre`.
class TwoFingerControlTest : public ::testing::Test {
protected:
    TwoFingerControlTest() {
        Testing::qtApp();
        screen.setSize({400, 800});
        target.setParentItem(&screen);
        target.setSize({400, 200});
    }
    void place(QPointF centre) {
        target.setPosition(centre - QPointF(200, 100));
        control.setTarget(&target);
    }
    // Two fingers `distance` apart on a horizontal line through `mid`.
    static QList<QPointF> fingers(QPointF mid, double distance) {
        return {mid - QPointF(distance / 2, 0), mid + QPointF(distance / 2, 0)};
    }
    void pinch(double from, double to, QPointF mid = {200, 400}, QPointF movedMid = {200, 400}) {
        control.OnPointerDown(fingers(mid, from));
        control.OnDrag(fingers(movedMid, to));
        control.OnEndDrag();
    }
    QPointF centre() const { return target.position() + QPointF(200, 100); }

    QQuickItem screen;
    QQuickItem target;
    TwoFingerControl control;
};

TEST_F(TwoFingerControlTest, APinchScalesWithinItsLimitsAndGoesOnFromTheLastScale) {
    struct Case {
        double from, to;
        float scale;
    };
    // One row per gesture, in order: each continues from the previous scale.
    const Case gestures[] = {{200, 400, 2},   {200, 300, 3},   {100, 1000, 4},
                             {400, 50, 0.5f}, {300, 30, 0.5f}, {100, 300, 1.5f}};
    place({200, 400});
    for (const Case& c : gestures) {
        pinch(c.from, c.to);
        EXPECT_FLOAT_EQ(float(target.scale()), c.scale) << c.from << " -> " << c.to;
        EXPECT_FLOAT_EQ(control.lastScaleFactor, c.scale);
    }
}

TEST_F(TwoFingerControlTest, TheTargetPansWithTheFingersAndScalesAboutTheScreenCentre) {
    place({250, 400}); // 50 px right of the screen's centre
    pinch(200, 400);   // 2×: the offset from the centre doubles
    EXPECT_EQ(centre(), QPointF(300, 400));
    // Fingers moved 40 px down without pinching: the target follows them.
    pinch(200, 200, {200, 400}, {200, 440});
    EXPECT_EQ(centre(), QPointF(300, 440));
    // A pinch on the moved target scales its offset from the centre again.
    pinch(200, 100);
    EXPECT_FLOAT_EQ(float(target.scale()), 1);
    EXPECT_EQ(centre(), QPointF(250, 420));
}

TEST_F(TwoFingerControlTest, RestoreToOriginalPutsBackPositionAndScaleAndTheNextPinchStartsAtOne) {
    target.setScale(1.25);
    place({180, 420});
    pinch(200, 600, {200, 400}, {260, 380});
    ASSERT_NE(centre(), QPointF(180, 420));
    control.RestoreToOriginal();
    EXPECT_EQ(centre(), QPointF(180, 420));
    EXPECT_DOUBLE_EQ(target.scale(), 1.25);
    // Two fingers that come down and lift without moving keep scale 1.
    control.OnPointerDown(fingers({200, 400}, 100));
    control.OnEndDrag();
    EXPECT_FLOAT_EQ(control.lastScaleFactor, 1);
    pinch(200, 300);
    EXPECT_FLOAT_EQ(float(target.scale()), 1.5f);
}

TEST_F(TwoFingerControlTest, OnlyExactlyTwoFingersMoveTheTarget) {
    place({200, 400});
    control.OnPointerDown({{200, 400}});
    control.OnDrag({{260, 460}});
    control.OnPointerDown({{100, 400}, {300, 400}, {200, 600}});
    control.OnDrag({{0, 400}, {400, 400}, {200, 700}});
    EXPECT_EQ(centre(), QPointF(200, 400));
    EXPECT_DOUBLE_EQ(target.scale(), 1);
    // Two fingers on one spot pan but cannot pinch.
    control.OnPointerDown({{200, 400}, {200, 400}});
    control.OnDrag({{210, 400}, {230, 400}});
    control.OnEndDrag();
    EXPECT_DOUBLE_EQ(target.scale(), 1);
    EXPECT_EQ(centre(), QPointF(220, 400));
    pinch(200, 400);
    EXPECT_DOUBLE_EQ(target.scale(), 2);
}

TEST_F(TwoFingerControlTest, TouchesOfThePaintingSurfaceDriveTheGesture) {
    place({200, 400});
    PaintTouchArea touch(&screen);
    control.setInput(&touch);
    touch.pointerDown(1, {100, 400});
    touch.pointerDown(2, {300, 400});
    touch.pointersMoved({{1, {0, 400}}, {2, {400, 400}}});
    touch.pointerUp(1);
    EXPECT_FLOAT_EQ(control.lastScaleFactor, 2);
    touch.pointersMoved({{2, {500, 400}}}); // one finger left: nothing moves
    touch.pointerUp(2);
    EXPECT_EQ(centre(), QPointF(200, 400));
    EXPECT_DOUBLE_EQ(target.scale(), 2);
}

} // namespace
