/*
 * Runs the mask editor inside the app's window, so that finger, mouse, wheel and touchpad input
 * acts on the picture as it is laid out. Test points are kept in scene coordinates and converted
 * to picture pixels or item coordinates, which lets one point be followed through fitting, zooming
 * and restoring. The first test paints on the zoomed picture and looks for the stroke in the mask
 * layer and in the written PNG; the second zooms repeatedly about one point and ends at the
 * largest scale. The window has to exist before the fixture starts up.
 */
#include "platform/painting/PaintLayer.h"
#include "platform/painting/PaintTouchArea.h"
#include "screens/generate/maskeditor/TwoFingerControl.h"
#include "screens_inpaint/InpaintFixture.h"
#include "support/AppWindow.h"
#include "support/UserInput.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <functional>

namespace Tavelo::Testing {
namespace {

// The editor with its layout in the app's window: the wiring from pointer
// events to the mask, whatever the zoom.
class InpaintLayoutTest : public InpaintFixture {
protected:
    // The base is told not to start up because appWindow is built after the base and before this
    // body runs. Starting up here means the screens load with the window already in place.
    InpaintLayoutTest()
        : InpaintFixture(false) {
        startUp();
    }

    void mouse(QEvent::Type type, QPointF at) {
        // Qt's held buttons describe the state after the event, so a release reports none while a
        // press and the moves report the left button.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QQuickWindow* window = appWindow.window();
        QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &event);
    }
    template <typename T>
    T* item(const char* name) const {
        // Null when no descendant matches both the name and the type.
        return scenes->item(AppManager::INPAINT_SCREEN)->findChild<T*>(QLatin1String(name));
    }

    AppWindow appWindow{*engine, scenes};
};

TEST_F(InpaintLayoutTest, OneFingerPaintsWhereItIsOnThePictureAndTwoFingersOnlyZoom) {
    previewPicture(512, 768);
    UIInpaintScreen* screen = openEditor(std::nullopt);
    ASSERT_TRUE(screen && screen->isPainting());
    auto* paintable = item<QQuickItem>("paintable");
    auto* touch = item<PaintTouchArea>("paintTouchArea");
    ASSERT_TRUE(paintable && touch);
    const QRectF sketch =
        item<QQuickItem>("sketchArea")
            ->mapRectToScene(QRectF({0, 0}, item<QQuickItem>("sketchArea")->size()));
    // Fitted: the full width, in the picture's shape.
    EXPECT_DOUBLE_EQ(paintable->width(), sketch.width());
    // A sketch area 412 wide gives 412 × 768 / 512 = 618.
    EXPECT_DOUBLE_EQ(paintable->height(), sketch.width() * 768 / 512);
    EXPECT_EQ(appWindow.look(QStringLiteral("inpaint-start"), log), QStringList{});

    // Two fingers spread to twice their distance about the sketch centre.
    const QPointF centre = sketch.center();
    touch->pointerDown(1, centre - QPointF(50, 0));
    touch->pointerDown(2, centre + QPointF(50, 0));
    // The distance grows from 100 to 200, hence the scale of 2 below. Both fingers move in one
    // call and their midpoint stays on the centre.
    touch->pointersMoved({{1, centre - QPointF(100, 0)}, {2, centre + QPointF(100, 0)}});
    touch->pointerUp(1);
    touch->pointerUp(2);
    EXPECT_DOUBLE_EQ(paintable->scale(), 2);
    // (256, 384) is the middle of the picture, between the two fingers. It is still black, so the
    // gesture left no mark there.
    EXPECT_EQ(screen->maskLayer->readPixels({0, 0, 512, 768}).pixel(256, 384), qRgb(0, 0, 0));
    EXPECT_TRUE(screen->paintManager->history()->stepCount() == 0);

    // A mouse stroke on the zoomed picture, through the window's event delivery.
    const QRectF shown = paintable->mapRectToScene(QRectF({0, 0}, paintable->size()));
    // `shown` is measured after the zoom, so dividing by its size already accounts for the scale.
    // It is not measured again after the restore below: the scene points of the stroke go on
    // naming the picture pixels they hit while zoomed.
    const auto pictureAt = [&](QPointF scene) {
        return QPoint(int((scene.x() - shown.left()) / shown.width() * 512),
                      int((scene.y() - shown.top()) / shown.height() * 768));
    };
    const QPointF from = centre + QPointF(-60, -40), to = centre + QPointF(60, -40);
    mouse(QEvent::MouseButtonPress, from);
    // Six moves of 20 units cover the 120 between the two ends.
    for (int step = 1; step <= 6; ++step)
        mouse(QEvent::MouseMove, from + (to - from) * step / 6);
    mouse(QEvent::MouseButtonRelease, to);
    const QImage mask = screen->maskLayer->readPixels({0, 0, 512, 768});
    for (const QPointF& at : {from, (from + to) / 2, to})
        EXPECT_EQ(mask.pixel(pictureAt(at)), qRgb(255, 255, 255)) << at.x() << "," << at.y();
    // This point lies 100 units below the line of the stroke.
    EXPECT_EQ(mask.pixel(pictureAt(centre + QPointF(0, 60))), qRgb(0, 0, 0));
    EXPECT_EQ(appWindow.look(QStringLiteral("inpaint-stroke-zoomed"), log), QStringList{});

    // Back to the fitted picture, the stroke in place.
    auto* zoom = item<TwoFingerControl>("zoom");
    ASSERT_NE(zoom, nullptr);
    zoom->RestoreToOriginal();
    EXPECT_DOUBLE_EQ(paintable->scale(), 1);
    EXPECT_EQ(paintable->position(),
              QPointF(sketch.width() - paintable->width(), sketch.height() - paintable->height()) /
                  2);
    EXPECT_EQ(appWindow.look(QStringLiteral("inpaint-stroke"), log), QStringList{});

    screen->buttonFinish->click();
    const Png written = readPng(dataFile(UIInpaintScreen::MASK_FILE));
    EXPECT_EQ(written.pixels.pixel(pictureAt((from + to) / 2)), qRgb(255, 255, 255));
    EXPECT_EQ(appWindow.problems(log), QStringList{});
}

// A desktop zooms with the wheel, with Ctrl and the wheel, and with a
// touchpad's pinch, each about the pointer: the picture point under it stays.
TEST_F(InpaintLayoutTest, WheelAndTouchpadPinchZoomAboutThePointer) {
    previewPicture(512, 768);
    UIInpaintScreen* screen = openEditor(std::nullopt);
    ASSERT_TRUE(screen && screen->isPainting());
    auto* paintable = item<QQuickItem>("paintable");
    ASSERT_NE(paintable, nullptr);
    UserInput input(appWindow);
    // Off the centre on purpose: a zoom about the centre would shift the picture under this point
    // and fail the checks below.
    const QPointF pointer = UserInput::centre(item<QQuickItem>("sketchArea")) + QPointF(40, 60);
    const struct {
        const char* what;
        std::function<void()> act;
        bool larger;
    } cases[] = {
        {"wheel away", [&] { input.wheelAt(pointer, 2); }, true},
        {"Ctrl and wheel back", [&] { input.wheelAt(pointer, -1, Qt::ControlModifier); }, false},
        {"pinch open", [&] { input.pinchAt(pointer, 1.5); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read again for each case, because the scale carries over from one gesture to the next.
        const QPointF under = paintable->mapFromScene(pointer);
        const qreal before = paintable->scale();
        c.act();
        EXPECT_EQ(paintable->scale() > before, c.larger) << before << " -> " << paintable->scale();
        EXPECT_NEAR(paintable->mapFromScene(pointer).x(), under.x(), 0.5);
        EXPECT_NEAR(paintable->mapFromScene(pointer).y(), under.y(), 0.5);
    }
    EXPECT_EQ(appWindow.look(QStringLiteral("inpaint-wheel-zoomed"), log), QStringList{});
    // However far the wheel turns, the scale stays within the pinch's bounds.
    input.wheelAt(pointer, 40);
    // 4 is the upper bound, reached exactly because the scale is clamped and does not overshoot.
    EXPECT_DOUBLE_EQ(paintable->scale(), 4);
    EXPECT_EQ(screen->paintManager->history()->stepCount(), 0u) << "zooming paints nothing";
}

} // namespace
} // namespace Tavelo::Testing
