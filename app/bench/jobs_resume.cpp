// How long a start with 20 unfinished jobs in the store takes to settle
// every one of them: from the pipeline's first frame with a signed-in user
// (it reads the stored list there) until each job is answered for, against
// a local tavelo-cloud on loopback. The stored jobs name ids the back end
// does not hold, so the back end's list of the user's jobs drops them all
// as no longer available, without a poll each, and the round ends there.
// Frames run back to back on the manual clock; each round is a fresh
// pipeline, as a fresh start of the app is.

#include "accounts/AuthManager.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "core/UserData.h"
#include "generation/AiData.h"
#include "generation/ArtworkStore.h"
#include "generation/GenerationPipeline.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/SceneManager.h"
#include "support/CloudServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>

using namespace Tavelo;

namespace {

constexpr int JOBS = 20;
constexpr int ROUNDS = 10;

void storeUnfinishedJobs() {
    JobQueue stored;
    for (int n = 0; n < JOBS; ++n) {
        PromptConfig config(RequestType::TXT2IMG);
        config.positive_prompt = QStringLiteral("stored job %1").arg(n);
        auto* job = new GenerationJob(config, false);
        job->setRemoteId(QStringLiteral("gone-%1").arg(n));
        job->setEndpoint(QStringLiteral("sd15-photoreal"));
        job->setStatus(GenerationJob::Status::Queued);
        stored.add(job);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MUREVA_CREDENTIALS", "file");
    QGuiApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("mureva.*.info=false\nmureva.*.warning=false"));
    Testing::CloudServer server;
    QTemporaryDir folder;
    DataFolder::setPath(folder.path());
    PreferenceStore prefs(folder.path());
    Engine engine(Engine::Mode::Manual);
    SceneManager scenes;
    auto* services = CloudServicesManager::StartWithModules(server.url());
    engine.runUntil([&] {
        return services->isInitialized() && services->remoteConfigManager->remoteFetched();
    });
    auto* app = new AppManager;
    auto* artworks = new ArtworkStore;
    engine.runUntil([&] { return app->initialized(); });
    AiData::CLOUD_FUNCTION_BASE_URL = server.url().toString() + QStringLiteral("/v1/generation");
    AuthManager::onLoginSuccess.subscribe(
        [app](const UserData& user) { app->userData = std::make_shared<UserData>(user); });
    services->authManager->OnGuestLogin();
    if (!engine.runUntil([&] { return app->userData != nullptr; }, 30)) {
        std::fprintf(stderr, "no sign-in\n");
        return 1;
    }

    std::vector<double> rounds;
    for (int round = 0; round < ROUNDS; ++round) {
        storeUnfinishedJobs();
        QElapsedTimer timer;
        timer.start();
        auto* pipeline = new GenerationPipeline;
        const bool polled = engine.runUntil(
            [&] {
                const auto& jobs = pipeline->jobs()->list();
                return jobs.size() == JOBS && pipeline->jobs()->unfinishedCount() == 0;
            },
            60);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const auto& jobs = pipeline->jobs()->list();
        const bool answered = std::all_of(jobs.begin(), jobs.end(), [](const GenerationJob* job) {
            return job->status() == GenerationJob::Status::Unavailable;
        });
        if (!polled || !answered) {
            std::fprintf(stderr, "round %d: not every job was answered for\n", round);
            return 1;
        }
        rounds.push_back(ms);
        delete pipeline;
        prefs.deleteKey(QLatin1String(JobQueue::KEY_JOBS));
        prefs.save();
        engine.runFrames(2);
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("start with %d unfinished jobs stored to every job answered for, %d rounds: "
                "median %.1f ms, min %.1f ms, max %.1f ms\n",
                JOBS, ROUNDS, rounds[rounds.size() / 2], rounds.front(), rounds.back());
    AuthManager::ClearAllListener();
    delete artworks;
    delete app;
    delete services;
    return 0;
}
