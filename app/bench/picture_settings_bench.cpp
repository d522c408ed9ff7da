// Reading the settings of a 2-megapixel PNG file (1600 x 1250, noisy pixels,
// about 6 MB): with the settings chunk before the pixels as servers write
// it, and after them, where the reader walks every pixel chunk's header;
// then reading the text into its fields.

#include "BenchmarkMain.h"
#include "generation/GenerationInfotext.h"
#include "generation/PictureSettingsReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

using namespace Tavelo;

namespace {

// Holds commas, line breaks and a quoted hash list; readFrom compares the reader's text with all
// of it.
const QString SETTINGS = QStringLiteral(
    "a lighthouse in a storm, dramatic sky, <lora:pixelart:0.8>\nNegative prompt: blurry, fog\n"
    "Steps: 30, Sampler: DPM++ 2M, Schedule type: Karras, CFG scale: 6.5, Seed: 3141592, Size: "
    "1600x1250, Model hash: 1a2b3c4d, Model: photorealVision_v51, Lora hashes: \"pixelart: "
    "abc123\", Version: v1.10.1");

// Random pixels hardly compress, so the PNG stays near its raw 1600 × 1250 × 3 = 6,000,000 bytes.
// The fixed seed gives the same picture on every run, which keeps figures comparable.
QByteArray noisyPng() {
    QImage image(1600, 1250, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate();
    }
    image.setText(QStringLiteral("parameters"), SETTINGS);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The same file with its text chunk moved behind the last pixel chunk.
QByteArray textAfterPixels(QByteArray bytes) {
    // The image writer may store the text plain (tEXt) or compressed (zTXt), so both chunk names
    // are tried.
    const qsizetype type =
        bytes.indexOf("tEXt") >= 0 ? bytes.indexOf("tEXt") : bytes.indexOf("zTXt");
    // A PNG chunk begins with its four-byte length, just ahead of the type name found above.
    const qsizetype start = type - 4;
    // The stored big-endian length counts the data alone; 12 adds the length field, the type and
    // the checksum, four bytes each. A chunk with 300 bytes of data is therefore 312 bytes long.
    // Its checksum covers only type and data, so the chunk stays valid wherever it is moved.
    const qsizetype length = qFromBigEndian<quint32>(bytes.constData() + start) + 12;
    const QByteArray chunk = bytes.mid(start, length);
    bytes.remove(start, length);
    // IEND carries no data and is exactly 12 bytes, so this offset, taken after the removal, falls
    // right in front of it.
    return bytes.insert(bytes.size() - 12, chunk); // before IEND
}

// Both files live in the temporary folder and are deleted with it when this object is destroyed.
struct Files {
    QTemporaryDir folder;
    QString before, after;
    Files() {
        const QByteArray png = noisyPng();
        before = folder.filePath(QStringLiteral("before.png"));
        after = folder.filePath(QStringLiteral("after.png"));
        for (const auto& [path, bytes] : {std::pair{before, png}, {after, textAfterPixels(png)}}) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
    }
};

// Built on the first call and shared by both file benchmarks. They call it before their timed loop
// starts, so making the picture does not count.
Files& files() {
    static Files made;
    return made;
}

// Each pass opens and reads the file anew. The comparison with SETTINGS is inside the timed loop
// too, and a failed or differing read is reported as an error.
void readFrom(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        auto text = PictureSettingsReader::readFile(path);
        if (!text || text.value() != SETTINGS)
            state.SkipWithError("the settings were not read");
        benchmark::DoNotOptimize(text);
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}

void BM_SettingsOfA2MegapixelPng(benchmark::State& state) {
    readFrom(state, files().before);
}
BENCHMARK(BM_SettingsOfA2MegapixelPng)->Unit(benchmark::kMicrosecond);

void BM_SettingsAfterThePixelsOfA2MegapixelPng(benchmark::State& state) {
    readFrom(state, files().after);
}
BENCHMARK(BM_SettingsAfterThePixelsOfA2MegapixelPng)->Unit(benchmark::kMicrosecond);

// Works on the text in memory, so neither file access nor the chunk search is part of this figure.
void BM_SettingsTextIntoFields(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerationInfotext::read(SETTINGS));
}
BENCHMARK(BM_SettingsTextIntoFields)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return Bench::runBenchmarks<QCoreApplication>(argc, argv);
}
