// Preference store: a read from memory, and a write committed by save().
#include "BenchmarkMain.h"
#include "platform/PreferenceStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Tavelo;

// Fills 200 keys and saves them before timing, so the loop measures lookups among a realistic
// number of entries. The key is built beforehand to keep string formatting out of a figure counted
// in nanoseconds.
static void BM_Read(benchmark::State& state) {
    QTemporaryDir dir;
    PreferenceStore prefs(dir.path());
    for (int i = 0; i < 200; ++i)
        prefs.setString(QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i));
    prefs.save();
    const QString key = QStringLiteral("key117");
    for (auto _ : state)
        benchmark::DoNotOptimize(prefs.getString(key));
}
BENCHMARK(BM_Read)->Unit(benchmark::kNanosecond);

static void BM_WriteAndSave(benchmark::State& state) {
    QTemporaryDir dir;
    PreferenceStore prefs(dir.path());
    const QString json = QStringLiteral("{\"prompt\":\"%1\"}").arg(QString(400, QLatin1Char('a')));
    int i = 0;
    for (auto _ : state) {
        // The growing number makes each value differ from the one before, so every save has a real
        // change to commit. Reusing one key keeps the store at a single entry of a little over 413
        // characters.
        prefs.setString(QStringLiteral("PromptConfigTXT2IMG"), json + QString::number(i++));
        prefs.save();
    }
}
BENCHMARK(BM_WriteAndSave)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return Bench::runBenchmarks(argc, argv);
}
