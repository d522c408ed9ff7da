// What one picture costs without the configured step time: painting, and
// the PNG encoding with its infotext that every picture also pays.

#include "Painter.h"
#include "PngCodec.h"

#include <benchmark/benchmark.h>

using namespace mureva::diffusion;

namespace {

PaintSettings settings(int width, int height) {
    return {"a castle on a hill at sunset, dramatic clouds, oil painting, highly detailed",
            "blurry, lowres",
            1234,
            width,
            height,
            26,
            7.0};
}

void BM_Paint(benchmark::State& state) {
    const PaintSettings s = settings(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(paintPicture(s));
}
BENCHMARK(BM_Paint)
    ->Args({512, 512})
    ->Args({512, 828})
    ->Args({2048, 2048})
    ->Unit(benchmark::kMillisecond);

void BM_PaintAndEncode(benchmark::State& state) {
    const PaintSettings s = settings(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            encodePng(paintPicture(s), {{"parameters", "a castle\nSteps: 26"}}));
}
BENCHMARK(BM_PaintAndEncode)->Args({512, 512})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
