// Routine overhead: many routines waiting on NextFrame, all resumed in one frame.
#include "BenchmarkMain.h"
#include "platform/Engine.h"

#include <benchmark/benchmark.h>

using namespace Tavelo;

// The routines are started before timing and never finish, so every pass resumes the same number
// of them in a single frame.
static void BM_ResumeRoutinesInOneFrame(benchmark::State& state) {
    Engine engine(Engine::Mode::Manual);
    QObject owner;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i)
        engine.startRoutine(&owner, [&]() -> Routine {
            for (;;)
                co_await NextFrame{};
        });
    for (auto _ : state)
        engine.runFrames(1);
    // The inverted rate is elapsed time divided by routines times frames: with 10,000 routines, a
    // frame of 1 ms gives 100 ns for each.
    state.counters["seconds_per_routine"] =
        benchmark::Counter(double(count) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResumeRoutinesInOneFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Here the routine awaits just once, so the frame that follows lets it run to its end and routines
// do not pile up between passes.
static void BM_StartAndFinishRoutine(benchmark::State& state) {
    Engine engine(Engine::Mode::Manual);
    QObject owner;
    for (auto _ : state) {
        engine.startRoutine(&owner, [&]() -> Routine { co_await NextFrame{}; });
        engine.runFrames(1);
    }
}
BENCHMARK(BM_StartAndFinishRoutine)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    return Bench::runBenchmarks(argc, argv);
}
