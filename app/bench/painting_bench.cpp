// Painting a mask over a 1024 × 1024 picture: whole strokes of 200 touch
// points, the share of one frame (a few touch points, the view's tinted copy
// included), and the mask's read-back with its PNG encoding at finish.
#include "BenchmarkMain.h"
#include "platform/painting/PaintController.h"
#include "platform/painting/PaintManager.h"
#include "platform/painting/PaintView.h"

#include <QBuffer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace Tavelo;

namespace {

constexpr int PICTURE = 1024;
constexpr int POINTS = 200;

// A finger sweeping across the picture in a wave, 200 touch points.
QPointF touchPoint(int stroke, int i) {
    const double t = double(i) / (POINTS - 1);
    const double row = 100 + (stroke * 97) % 824;
    return {40 + t * 944, row + 80 * std::sin(t * 12)};
}

struct Painting {
    explicit Painting(float brushSize = 0.05f) {
        manager.initialize({PICTURE, PICTURE});
        manager.setActiveLayer(manager.addNewLayer());
        view.setSize({412, 412});
        view.setTint(QColor("#6A5BE4"));
        view.setManager(&manager);
        controller.setBrushSize(brushSize);
    }
    void stroke(int index) {
        controller.beginStroke(touchPoint(index, 0));
        for (int i = 1; i < POINTS; ++i)
            controller.continueStroke(touchPoint(index, i));
        controller.endStroke();
    }
    PaintManager manager;
    PaintController controller{&manager};
    PaintView view;
};

void BM_Stroke200Points(benchmark::State& state) {
    Painting painting(float(state.range(0)) / 1000);
    int stroke = 0;
    for (auto _ : state) {
        painting.stroke(stroke++);
    }
    state.SetItemsProcessed(state.iterations()); // strokes per second
    state.counters["seconds_per_point"] =
        benchmark::Counter(double(state.iterations()) * POINTS,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["brush_px"] = painting.controller.brushRadius() * 2;
}
// Brush size 0.02, 0.05 and 0.15 of the picture's width.
BENCHMARK(BM_Stroke200Points)->Arg(20)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);

// One frame of a fast stroke: four touch points arrive and are painted.
void BM_FrameOfAStroke(benchmark::State& state) {
    Painting painting;
    int point = 0, stroke = 0;
    painting.controller.beginStroke(touchPoint(stroke, 0));
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            if (++point == POINTS) {
                painting.controller.endStroke();
                point = 0;
                painting.controller.beginStroke(touchPoint(++stroke, 0));
            }
            painting.controller.continueStroke(touchPoint(stroke, point));
        }
    }
    painting.controller.endStroke();
}
BENCHMARK(BM_FrameOfAStroke)->Unit(benchmark::kMicrosecond);

// Finish: the mask layer read back as 8-bit RGB and encoded as PNG.
void BM_MaskReadBackAndPng(benchmark::State& state) {
    Painting painting;
    for (int stroke = 0; stroke < 10; ++stroke)
        painting.stroke(stroke);
    const PaintLayer& mask = *painting.manager.activeLayer();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QImage pixels = mask.readPixels(QRect(0, 0, mask.width(), mask.height()));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixels.save(&buffer, "PNG");
        bytes = png.size();
    }
    state.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_MaskReadBackAndPng)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::runBenchmarks<QGuiApplication>(argc, argv);
}
