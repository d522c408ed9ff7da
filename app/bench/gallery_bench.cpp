// Figures of My Art's grid: a page of 20 cards built from 1,000 stored
// artworks (the stored list read, ordered newest first, sliced, and the
// cards made and placed), for the first page and for a later one.

#include "GalleryArtworks.h"
#include "core/AppManager.h"
#include "generation/ArtworkStore.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "screens/gallery/UIMyArtScreen.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace Tavelo;

struct Runtime {
    Runtime() {
        static int argc = 1;
        static char name[] = "gallery_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(
            QStringLiteral("*.info=false\n*.warning=false\n*.critical=false"));
        app = std::make_unique<QGuiApplication>(argc, argv);
        DataFolder::setPath(folder.path());
        prefs = std::make_unique<PreferenceStore>(folder.path());
        engine = std::make_unique<Engine>(Engine::Mode::Manual);
        manager = new AppManager;
        store = new ArtworkStore;
        store->setMyArtworkList(Bench::galleryArtworks(1000, false));
    }
    std::unique_ptr<QGuiApplication> app;
    QTemporaryDir folder;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<Engine> engine;
    AppManager* manager;
    ArtworkStore* store;
};

Runtime& runtime() {
    static Runtime instance;
    return instance;
}

// The screen as it starts, its cards far from the visible part so that the
// figure is the building, not the thumbnails' reads that it starts.
std::unique_ptr<UIMyArtScreen> galleryScreen() {
    auto screen = std::make_unique<UIMyArtScreen>();
    screen->imageHolderWidth = float(UIMyArtScreen::DEFAULT_HOLDER_AREA.width());
    screen->imageHolderHeight = float(UIMyArtScreen::DEFAULT_HOLDER_AREA.height());
    screen->setViewport(1e9, UIMyArtScreen::DEFAULT_HOLDER_AREA.height());
    return screen;
}

void dropOldCards() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_FirstPageOfTwentyFromThousand(benchmark::State& state) {
    runtime();
    auto screen = galleryScreen();
    for (auto _ : state) {
        screen->ResetImageHolder();
        benchmark::DoNotOptimize(screen->cards().size());
        state.PauseTiming();
        if (screen->cards().size() != 20)
            state.SkipWithError("the page does not hold 20 cards");
        dropOldCards();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPageOfTwentyFromThousand)->Unit(benchmark::kMillisecond);

// Page 10 of a grid that already holds 200 cards.
void BM_LaterPageOfTwentyFromThousand(benchmark::State& state) {
    runtime();
    auto screen = galleryScreen();
    for (auto _ : state) {
        state.PauseTiming();
        screen->ResetImageHolder();
        for (int page = 1; page < 10; ++page)
            screen->ShowMoreRecords();
        dropOldCards();
        state.ResumeTiming();
        screen->ShowMoreRecords();
        benchmark::DoNotOptimize(screen->cards().size());
    }
}
BENCHMARK(BM_LaterPageOfTwentyFromThousand)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    runtime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
