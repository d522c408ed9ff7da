#pragma once

// The main of a benchmark program over the app's code: Google Benchmark run
// inside a Qt application (QCoreApplication unless the code needs more),
// which the app's types expect to exist.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace Tavelo::Bench {

template <typename Application = QCoreApplication>
int runBenchmarks(int argc, char** argv) {
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace Tavelo::Bench
