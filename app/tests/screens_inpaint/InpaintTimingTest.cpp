#include "platform/painting/PaintView.h"
#include "screens_inpaint/InpaintFixture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tavelo::Testing {
namespace {

using InpaintTimingTest = InpaintFixture;

// Timing run, not a check (run with --gtest_also_run_disabled_tests): a
// stroke of 200 touch points across a 1024 × 1024 mask shown tinted, each
// point what one frame paints, then finish.
TEST_F(InpaintTimingTest, DISABLED_AStrokeOf200PointsAndFinishOnA1024Mask) {
    previewPicture(1024, 1024);
    UIInpaintScreen* screen = openEditor();
    ASSERT_TRUE(screen && screen->isPainting());
    PaintView view;
    view.setSize({412, 412});
    view.setTint(QColor(0x6A, 0x5B, 0xE4));
    view.setManager(screen->paintManager);

    QElapsedTimer timer;
    double slowest = 0, total = 0;
    const auto along = [](int i) {
        const double t = i / 199.0;
        return QPointF(40 + 940 * t, 512 + 400 * std::sin(t * 6.28));
    };
    screen->paintController->beginStroke(along(0));
    for (int i = 1; i < 200; ++i) {
        timer.start();
        screen->paintController->continueStroke(along(i));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        total += ms;
    }
    screen->paintController->endStroke();
    timer.start();
    ASSERT_TRUE(screen->OnFinish());
    const double finishMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("stroke point: mean %.3f ms, slowest %.3f ms; finish %.1f ms\n", total / 199,
                slowest, finishMs);
}

} // namespace
} // namespace Tavelo::Testing
