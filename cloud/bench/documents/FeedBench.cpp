// Feed page latency over 100,000 artwork documents: published, newest first,
// 20 per page, after a cursor. Reports p50 and p99 per backend; PostgreSQL
// runs when MUREVA_TEST_POSTGRES_URL names a server.

#include "TestDatabase.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <random>
#include <thread>

namespace tavelo::documents {
namespace {

using Json = nlohmann::ordered_json;
using testing::numbered;
using testing::TestDatabase;

constexpr int artworkCount = 100'000;
constexpr int writerThreads = 16;

// Everything in document i follows from i, so each backend is seeded with the same data. Three
// neighbours share a create_date (i / 3), which gives the sort ties to break: 3, 4 and 5 all get
// 1700000001. Every fourth document is unpublished, which leaves 75,000 in the feed.
Json artwork(int i) {
    const std::string id = numbered("art", i);
    return {{"id", id},
            {"uid", numbered("user", i % 500)},
            {"username", "someone"},
            {"create_date", std::int64_t{1700000000} + i / 3},
            {"width", 512},
            {"height", 828},
            {"bucketPath", "20240101"},
            {"imageUrl", "http://127.0.0.1/files/images/20240101/" + id + ".jpg"},
            {"thumbnailUrl", "http://127.0.0.1/files/thumbnails/20240101/t_" + id + ".jpg"},
            {"seed", i},
            {"promptConfig", std::string(600, 'c')},
            {"publish", i % 4 != 0}};
}

// Both pointers stay null when the backend is unavailable. The store is declared last so that it
// is destroyed before the database it was opened from.
struct Seeded {
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<DocumentStore> store;
};

// Seeding takes one acknowledged commit per document, so it runs on several
// threads and only once per backend.
Seeded& seeded(const std::string& backend) {
    // References into a std::map stay valid as entries are added, so the returned entry can be
    // held while another backend is seeded.
    static std::map<std::string, Seeded> cache;
    auto& entry = cache[backend];
    if (!entry.database) {
        entry.database = TestDatabase::create(backend);
        if (!entry.database)
            return entry;
        entry.store = entry.database->open();
        std::vector<std::thread> writers;
        for (int t = 0; t < writerThreads; ++t) {
            writers.emplace_back([&store = *entry.store, t] {
                // Each thread steps by the thread count from its own offset, so no document is
                // written twice and no counter is shared: thread 3 writes 3, 19, 35 and so on.
                for (int i = t; i < artworkCount; i += writerThreads)
                    store.set("artworks", {numbered("art", i), artwork(i)});
            });
        }
        for (auto& writer : writers)
            writer.join();
    }
    return entry;
}

void feedPage(benchmark::State& state, const std::string& backend) {
    Seeded& data = seeded(backend);
    if (!data.store) {
        state.SkipWithError("MUREVA_TEST_POSTGRES_URL is not set");
        return;
    }
    // The fixed seed gives both backends the same sequence of cursors.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, artworkCount - 1);
    std::vector<double> micros;
    for (auto _ : state) {
        int cursor;
        // Multiples of four are unpublished and so not in the feed; drawing again keeps the cursor
        // on a document that a reader could have reached.
        do
            cursor = pick(random);
        while (cursor % 4 == 0);
        const Query q{.collection = "artworks",
                      .where = {{"publish", true}},
                      .orderBy = OrderBy{"create_date", true},
                      .limit = 20,
                      .startAfterId = numbered("art", cursor)};
        // The query is built before the clock starts, so the percentiles cover the store call
        // alone, while the benchmark's own time also includes drawing the cursor.
        const auto start = std::chrono::steady_clock::now();
        auto page = data.store->query(q);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(page);
    }
    std::sort(micros.begin(), micros.end());
    // The fixed 5,000 iterations make these indexes 2500 and 4950. Multiplying before dividing
    // matters, as 99 / 100 alone is 0 in integers.
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

BENCHMARK_CAPTURE(feedPage, sqlite, std::string("sqlite"))
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(feedPage, postgres, std::string("postgres"))
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tavelo::documents

BENCHMARK_MAIN();
