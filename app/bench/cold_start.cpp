// Cold start: from starting the app's process to its first rendered frame of
// the splash (offscreen), measured from outside; the app reports the frame.
#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Launches the mureva executable that lies beside the benchmark ten times, and reports for each
// run the time from just before the process is started until its standard output contains "first
// frame". All runs share one temporary data folder, so only the first starts with an empty one.
static void BM_ColdStartToFirstFrame(benchmark::State& state) {
    const QString app =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mureva"));
    QTemporaryDir dataDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        process.start(
            app, {QStringLiteral("--startup-time"), QStringLiteral("--data-dir"), dataDir.path()});
        bool sawFrame = false;
        // Ends on the marker, or when no new output comes for 10 seconds or the process exits
        // without it.
        while (!sawFrame && process.waitForReadyRead(10000))
            sawFrame = process.readAllStandardOutput().contains("first frame");
        // Read before the wait for the exit, so that the app's shutdown is not counted.
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        process.waitForFinished(10000);
        if (!sawFrame) {
            state.SkipWithError("the app did not report its first frame");
            return;
        }
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return Tavelo::Bench::runBenchmarks(argc, argv);
}
