// A picked 4,000 × 3,000 JPEG: stored within the 1024 limit as the shared
// input file, then loaded into memory as the input area shows it.
#include "BenchmarkMain.h"
#include "platform/DataFolder.h"
#include "platform/Picture.h"
#include "platform/gallery/GalleryBridge.h"
#include "screens/generate/form/ImageInputFile.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Writes one large JPEG into a temporary data folder, then times storing it at the reduced size
// together with loading the stored copy. Drawing and encoding the source happen once, before the
// loop, and each iteration starts again from that same file.
static void BM_PickLargeJpeg(benchmark::State& state) {
    QTemporaryDir dataDir;
    Tavelo::DataFolder::setPath(dataDir.path());
    Tavelo::Picture photo(4000, 3000);
    for (int y = 0; y < 3000; y += 7)
        for (int x = 0; x < 4000; x += 5)
            photo.setPixel(x, y, QColor((x * 255) / 4000, (y * 255) / 3000, 128));
    const QString picked = dataDir.filePath(QStringLiteral("gallery.jpg"));
    Tavelo::DataFolder::writeBytes(picked, photo.encodeJpeg(90));
    for (auto _ : state) {
        const auto stored = Tavelo::ImageInputFile::store(picked, 1024);
        // A failed store yields no picture, so both kinds of failure meet in the check below.
        const auto shown =
            stored ? Tavelo::GalleryBridge::LoadImageAtPath(stored->path) : std::nullopt;
        // The longer side sets the scale: 4000 becomes 1024, a factor of 0.256, and 3000 × 0.256 =
        // 768.
        if (!shown || shown->width() != 1024 || shown->height() != 768) {
            state.SkipWithError("the picture was not stored at 1024 x 768");
            return;
        }
        benchmark::DoNotOptimize(shown->image().constBits());
    }
}
BENCHMARK(BM_PickLargeJpeg)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return Tavelo::Bench::runBenchmarks<QGuiApplication>(argc, argv);
}
