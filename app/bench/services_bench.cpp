// Time from OnGuestLogin() to onLoginSuccess against a local cloud server:
// a new guest account each time, and a returning guest resumed through its
// session. The manual clock runs frames back to back, so the figure is the
// service's own latency; a window adds at most one frame for the
// once-per-frame completion check.

#include "BenchmarkMain.h"
#include "accounts/AuthManager.h"
#include "accounts/CredentialStore.h"
#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "support/CloudServer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace Tavelo;

struct Services {
    QTemporaryDir folder;
    Testing::CloudServer server;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<Engine> engine;
    QPointer<CloudServicesManager> services;
    int successes = 0;

    Services() {
        qputenv("MUREVA_CREDENTIALS", "file");
        DataFolder::setPath(folder.path());
        prefs = std::make_unique<PreferenceStore>(folder.path());
        engine = std::make_unique<Engine>(Engine::Mode::Manual);
        services = CloudServicesManager::StartWithModules(server.url());
        engine->runUntil([this] {
            return services->isInitialized() && services->remoteConfigManager->remoteFetched();
        });
        AuthManager::onLoginSuccess.subscribe([this](const UserData&) { ++successes; });
    }
    ~Services() {
        AuthManager::ClearAllListener();
        delete services;
    }

    bool guestLogin() {
        const int before = successes;
        services->authManager->OnGuestLogin();
        return engine->runUntil([&] { return successes > before; });
    }
    void signOut() {
        services->authManager->OnCommonLogout();
        engine->runUntil(
            [this] { return !services->authManager->idToken() && engine->routineCount() == 0; });
        engine->runFrames(2);
    }
};

// Made on first use and deleted while the application still exists: the
// server stops, and its data folder and the app's go with it.
Services* shared = nullptr;

void stopServices() {
    delete shared;
    shared = nullptr;
}

Services& services() {
    if (!shared) {
        shared = new Services;
        qAddPostRoutine(stopServices);
    }
    return *shared;
}

void BM_NewGuestLogin(benchmark::State& state) {
    Services& s = services();
    for (auto _ : state) {
        state.PauseTiming();
        s.signOut();
        state.ResumeTiming();
        if (!s.guestLogin())
            state.SkipWithError("the guest sign-in did not succeed");
    }
}
BENCHMARK(BM_NewGuestLogin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReturningGuestLogin(benchmark::State& state) {
    Services& s = services();
    s.guestLogin();
    for (auto _ : state) {
        if (!s.guestLogin())
            state.SkipWithError("the guest sign-in did not succeed");
    }
}
BENCHMARK(BM_ReturningGuestLogin)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return Bench::runBenchmarks(argc, argv);
}
