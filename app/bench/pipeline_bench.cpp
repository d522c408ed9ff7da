// Figures of the job pipeline: a finished job's reply turned into files,
// preview and artworks; thumbnail resampling; reading the stored list.

#include "core/AppManager.h"
#include "generation/ArtworkStore.h"
#include "generation/GenerationPipeline.h"
#include "generation/ReplyReading.h"
#include "generation/Thumbnails.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace Tavelo;

// A 512 x 828 picture with enough texture that its PNG is about as large as
// a diffusion server's.
Picture paintedPicture(quint32 seed) {
    QRandomGenerator random(seed);
    QImage image(512, 828, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const quint32 noise = random.generate();
            line[x * 4 + 0] = uchar((x + (noise & 7)) & 255);
            line[x * 4 + 1] = uchar((y / 4 + ((noise >> 8) & 7)) & 255);
            line[x * 4 + 2] = uchar(((x ^ y) + ((noise >> 16) & 7)) & 255);
            line[x * 4 + 3] = 255;
        }
    }
    return Picture(image);
}

QByteArray fivePictureReply() {
    QByteArray reply = "{\"images\":[";
    for (quint32 i = 0; i < 5; ++i) {
        if (i)
            reply += ',';
        reply += '"' + paintedPicture(i).encodePng().toBase64() + '"';
    }
    reply += "],\"parameters\":{\"seed\":1234,\"width\":512,\"height\":828},\"info\":\"{}\"}";
    return reply;
}

struct Runtime {
    Runtime() {
        static int argc = 1;
        static char name[] = "pipeline_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
        app = std::make_unique<QGuiApplication>(argc, argv);
        DataFolder::setPath(folder.path());
        prefs = std::make_unique<PreferenceStore>(folder.path());
        engine = std::make_unique<Engine>(Engine::Mode::Manual);
        manager = new AppManager;
        manager->loadPromptConfigList();
        pipeline = new GenerationPipeline;
    }
    std::unique_ptr<QGuiApplication> app;
    QTemporaryDir folder;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<Engine> engine;
    AppManager* manager;
    GenerationPipeline* pipeline;
    // Without file storage every upload would fail at once; the artworks'
    // uploads run after the job in the app, so they stay out of this figure.
    ArtworkStore* store = nullptr;
};

Runtime& runtime() {
    static Runtime instance;
    return instance;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident kilobytes of this process from /proc/self/status: "VmRSS" now,
// "VmHWM" its peak since the last resetResidentPeak().
long residentKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

void resetResidentPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The reply's reading alone: parse, pictures out, the rest read as the record.
// peak_extra_MB is the most the reading holds resident beside the reply
// (buffers that simdjson reserves but never touches do not count).
void BM_ReadFivePictureReply(benchmark::State& state) {
    const QByteArray reply = fivePictureReply();
    long peakExtra = 0;
    for (auto _ : state) {
        QByteArray text = reply;
        text.detach();
        state.PauseTiming();
        const long before = residentKilobytes("VmRSS");
        resetResidentPeak();
        state.ResumeTiming();
        auto data = ReplyReading::readImageData(std::move(text));
        benchmark::DoNotOptimize(data.value().images->size());
        state.PauseTiming();
        peakExtra = std::max(peakExtra, residentKilobytes("VmHWM") - before);
        state.ResumeTiming();
    }
    state.counters["reply_MB"] = double(reply.size()) / 1e6;
    state.counters["peak_extra_MB"] = double(peakExtra) / 1e3;
}
BENCHMARK(BM_ReadFivePictureReply)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HandleResponseComplete(benchmark::State& state) {
    auto& rt = runtime();
    const QByteArray reply = fivePictureReply();
    const long before = peakKilobytes();
    for (auto _ : state) {
        QByteArray text = reply;
        text.detach(); // the reply as the network hands it over: its own copy
        auto data = ReplyReading::readImageData(std::move(text));
        const auto decoded = ReplyPictures::decode(data.value(), 5, rt.pipeline->replyLimits);
        rt.pipeline->HandleResponseComplete(RequestType::TXT2IMG, decoded);
        benchmark::DoNotOptimize(rt.manager->previewArtworkList.data());
        state.PauseTiming();
        rt.manager->outputTextureList.clear();
        state.ResumeTiming();
    }
    state.counters["reply_MB"] = double(reply.size()) / 1e6;
    state.counters["peak_growth_MB"] = double(peakKilobytes() - before) / 1e3;
}
BENCHMARK(BM_HandleResponseComplete)->Unit(benchmark::kMillisecond)->Iterations(20);

// The main thread's share of a finished job: reading and decoding run on a
// worker, what is left is writing the files, the preview and the artworks.
// This is how long the job's end holds one frame.
void BM_KeepDecodedPictures(benchmark::State& state) {
    auto& rt = runtime();
    const QByteArray reply = fivePictureReply();
    for (auto _ : state) {
        state.PauseTiming();
        auto data = ReplyReading::readImageData(reply);
        const auto decoded = ReplyPictures::decode(data.value(), 5, rt.pipeline->replyLimits);
        state.ResumeTiming();
        rt.pipeline->HandleResponseComplete(RequestType::TXT2IMG, decoded);
        benchmark::DoNotOptimize(rt.manager->previewArtworkList.data());
        state.PauseTiming();
        rt.manager->outputTextureList.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeepDecodedPictures)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ResizeTexture(benchmark::State& state) {
    const Picture input = paintedPicture(7);
    for (auto _ : state) {
        Picture thumbnail = Thumbnails::resizeTexture(input, 256, 424);
        benchmark::DoNotOptimize(thumbnail.image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 414);
}
BENCHMARK(BM_ResizeTexture)->Unit(benchmark::kMicrosecond);

std::vector<Artwork> thousandArtworks() {
    std::vector<Artwork> artworks;
    PromptConfig config(RequestType::TXT2IMG);
    config.positive_prompt = QStringLiteral("a lighthouse at dusk, dramatic sky, oil painting");
    config.negative_prompt = QStringLiteral("blurry, low quality");
    for (int i = 0; i < 1000; ++i)
        artworks.emplace_back(
            QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728%1").arg(i, 4, 10, QLatin1Char('0')),
            QStringLiteral("f6DaUObQK7FEPyewwINELOLrHPuA"), QStringLiteral("Ann"),
            QDateTime::currentDateTime().addSecs(-i), 512, 828, QStringLiteral("20250131"),
            QStringLiteral(
                "http://127.0.0.1:8790/v1/storage/download/tok/images%2F20250131%2Fid.jpg"),
            QStringLiteral(
                "http://127.0.0.1:8790/v1/storage/download/tok/thumbnails%2F20250131%2Ft_id.jpg"),
            1234 + i, config, false);
    return artworks;
}

// Every read after a write of the same text: a copy of the parsed list.
void BM_ReadMyArtworkList(benchmark::State& state) {
    runtime();
    ArtworkStore store;
    store.setMyArtworkList(thousandArtworks());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.myArtworkList().size());
}
BENCHMARK(BM_ReadMyArtworkList)->Unit(benchmark::kMillisecond);

// The first read of a text the store has not parsed (a new start, or a
// write by someone else). Most of what is left is the local time of each
// artwork's date: with TZ unset the C library looks at the zone file again
// for every conversion, with TZ set (":/etc/localtime" will do) it does not.
void BM_FirstReadMyArtworkList(benchmark::State& state) {
    runtime();
    ArtworkStore store;
    std::vector<Artwork> artworks = thousandArtworks();
    // Two texts taken in turn, so that every read finds a text it has not
    // parsed.
    const QString first = QString::fromStdString(artworkListToJsonText(artworks));
    artworks[0].publish = true;
    const QString texts[] = {first, QString::fromStdString(artworkListToJsonText(artworks))};
    auto& prefs = PreferenceStore::instance();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prefs.setString(QLatin1String(ArtworkStore::KEY_ARTWORK_LIST), texts[turn++ % 2]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.myArtworkList().size());
    }
    state.counters["text_MB"] = double(texts[0].toUtf8().size()) / 1e6;
}
BENCHMARK(BM_FirstReadMyArtworkList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
