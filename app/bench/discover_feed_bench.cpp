// A Discover feed page of 20 out of 100,000 published artworks: from the
// request through the app's cloud client to the cards placed in the grid
// (thumbnails not loaded: no layout asks for them), against a local
// tavelo-cloud on SQLite. The documents are the app's own artwork
// dictionaries with real download links, written through the document
// routes with several requests in flight, and published by an administrator.
//
//   mureva_discover_feed_bench [--benchmark_repetitions=N]
// The seeding time is printed once to stderr.

#include "BenchmarkMain.h"
#include "accounts/AuthManager.h"
#include "community/discover/UIDiscoverScreen.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "core/UserData.h"
#include "generation/Artwork.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Picture.h"
#include "platform/PreferenceStore.h"
#include "platform/SceneManager.h"
#include "support/CloudServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <iostream>
#include <vector>

namespace {

using namespace Tavelo;

constexpr int ARTWORKS = 100000;
constexpr int IN_FLIGHT = 32;
// Pages placed before the grid is built again, so that it does not grow
// without end over the benchmark's iterations.
constexpr int PAGES_PER_GRID = 50;

struct Feed {
    QTemporaryDir folder;
    Testing::CloudServer server;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<Engine> engine;
    // Screens load by name (the app's start ends on the login screen's).
    std::unique_ptr<SceneManager> scenes;
    QPointer<CloudServicesManager> services;
    QPointer<AppManager> app;
    QPointer<UIDiscoverScreen> screen;
    QNetworkAccessManager network;

    Feed() {
        qputenv("MUREVA_CREDENTIALS", "file");
        DataFolder::setPath(folder.path());
        prefs = std::make_unique<PreferenceStore>(folder.path());
        engine = std::make_unique<Engine>(Engine::Mode::Manual);
        scenes = std::make_unique<SceneManager>();
        seed();
        services = CloudServicesManager::StartWithModules(server.url());
        engine->runUntil([this] {
            return services->isInitialized() && services->remoteConfigManager->remoteFetched();
        });
        app = new AppManager;
        engine->runUntil([this] { return app->initialized(); });
        AuthManager::onLoginSuccess.subscribe(
            [this](const UserData& user) { app->userData = std::make_shared<UserData>(user); });
        services->authManager->OnGuestLogin();
        engine->runUntil([this] { return app->userData != nullptr; });
        screen = new UIDiscoverScreen;
        screen->Start();
        engine->runUntil([this] { return screen->gridSettled(); }, 60);
    }
    ~Feed() {
        AuthManager::ClearAllListener();
        delete screen;
        delete app;
        delete services;
        scenes.reset();
    }

    QNetworkReply* send(const QByteArray& method, const QString& path, const QByteArray& body,
                        const QByteArray& token) {
        QNetworkRequest request(server.url().resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        return network.sendCustomRequest(request, method, body);
    }
    Json wait(QNetworkReply* reply) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        reply->deleteLater();
        return parseJson(reply->readAll().toStdString()).value_or(Json());
    }

    void seed() {
        QElapsedTimer took;
        took.start();
        const QByteArray credentials =
            R"({"email":"bench@example.test","password":"bench pass 42"})";
        wait(send("POST", QStringLiteral("/v1/auth/signUp"), credentials, {}));
        server.command({QStringLiteral("admin"), QStringLiteral("grant"),
                        QStringLiteral("bench@example.test")});
        const Json session = wait(send("POST", QStringLiteral("/v1/auth/signIn"), credentials, {}));
        const QByteArray token = QByteArray::fromStdString(session.value("idToken", std::string()));
        const QString uid = QString::fromStdString(session.value("uid", std::string()));
        QString links[2];
        for (const int thumbnail : {0, 1}) {
            const QString path = thumbnail ? QStringLiteral("thumbnails/bench/t_bench.jpg")
                                           : QStringLiteral("images/bench/bench.jpg");
            const Json stored =
                wait(send("PUT", QStringLiteral("/v1/storage/objects/") + path,
                          Picture(thumbnail ? 256 : 512, thumbnail ? 424 : 828, QColor(90, 80, 200))
                              .encodeJpeg(85),
                          token));
            links[thumbnail] = QString::fromStdString(stored.value("downloadUrl", std::string()));
        }
        PromptConfig config(RequestType::TXT2IMG);
        config.positive_prompt =
            QStringLiteral("a lighthouse over a stormy sea at dusk, oil painting");
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        int next = 0;
        int inFlight = 0;
        int failed = 0;
        QEventLoop loop;
        std::function<void()> sendMore = [&] {
            while (inFlight < IN_FLIGHT && next < ARTWORKS) {
                const QString id = QStringLiteral("bench-%1").arg(next, 6, 10, QLatin1Char('0'));
                const Artwork artwork(id, uid, QStringLiteral("bench"), start.addSecs(next), 512,
                                      828, QStringLiteral("bench"), links[0], links[1], next,
                                      config, true);
                QNetworkReply* reply = send(
                    "PUT", QStringLiteral("/v1/documents/artworks/") + id,
                    QByteArray::fromStdString(dumpJson(Json{{"fields", artwork.ToDictionary()}})),
                    token);
                ++next;
                ++inFlight;
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                        ++failed;
                    reply->deleteLater();
                    --inFlight;
                    if (next < ARTWORKS)
                        sendMore();
                    else if (inFlight == 0)
                        loop.quit();
                });
            }
        };
        sendMore();
        loop.exec();
        std::cerr << "seeded " << ARTWORKS << " published artworks in " << took.elapsed() / 1000.0
                  << " s (" << failed << " failed)\n";
    }

    // The next page on the store's cursor, until its cards are placed.
    bool nextPage() {
        screen->ShowMoreRecords();
        // The page is under way from here (the page routine starts at once).
        return screen->isLoadingData &&
               engine->runUntil([&] { return !screen->isLoadingData; }, 30);
    }
};

Feed* shared = nullptr;

void stopFeed() {
    delete shared;
    shared = nullptr;
}

Feed& feed() {
    if (!shared) {
        shared = new Feed;
        qAddPostRoutine(stopFeed);
    }
    return *shared;
}

// The page's time at the given fraction of the sorted samples.
double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(fraction * double(samples.size())))];
}

// Each page timed on its own (the rest of the loop is not), so that the
// median and the 95th percentile of single pages can be reported.
void BM_FeedPageOfTwentyFromAHundredThousand(benchmark::State& state) {
    Feed& f = feed();
    int pages = 0;
    std::vector<double> milliseconds;
    for (auto _ : state) {
        QElapsedTimer page;
        page.start();
        if (!f.nextPage() || f.screen->cards().size() % 20 != 0) {
            state.SkipWithError("a page did not arrive");
            break;
        }
        const double seconds = double(page.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        milliseconds.push_back(seconds * 1000);
        // The like counts the page asked for are no part of the page.
        f.engine->runUntil([] { return Engine::pendingOperations() == 0; });
        if (++pages % PAGES_PER_GRID == 0) {
            f.screen->ResetImageHolder();
            // The old grid's cards go as the app's event loop would delete them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            f.engine->runUntil([&] { return f.screen->gridSettled(); }, 30);
            f.engine->runUntil([] { return Engine::pendingOperations() == 0; });
        }
    }
    if (!milliseconds.empty()) {
        state.counters["median_ms"] = percentile(milliseconds, 0.5);
        state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    }
}
BENCHMARK(BM_FeedPageOfTwentyFromAHundredThousand)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    return Tavelo::Bench::runBenchmarks<QGuiApplication>(argc, argv);
}
