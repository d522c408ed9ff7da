#pragma once

#include "accounts/AuthManager.h"
#include "community/CloudStorageManager.h"
#include "community/DocumentStoreManager.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "generation/ArtworkStore.h"
#include "generation/GenerationPipeline.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "platform/cloud/CloudPlatform.h"
#include "support/ServerProcess.h"

#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace Tavelo::Testing {

// The whole road of a job against real servers on loopback: diffusion-preview
// paints, tavelo-cloud signs in, queues or relays the job and keeps files and
// documents; the app's modules, AppManager, the pipeline and the artwork
// store run on the manual clock.
class PipelineFixture : public RuntimeFixture {
protected:
    PipelineFixture();
    ~PipelineFixture() override;

    // diffusion-preview (`stepMs` per sampling step) and tavelo-cloud with the
    // seed remote configuration, "ns_game_is_local_docker" set to `localDocker`,
    // and the generation endpoints given (by default every endpoint runs on
    // this diffusion server).
    void startServers(bool localDocker, int stepMs = 1, Json endpoints = {});
    // The cloud server again on the same port and data (after stopping it).
    void restartCloud();
    // The modules against the cloud server and AppManager initialised, a
    // guest signed in unless asked not to; jobs go to `backEnd` (default: the
    // cloud's generation paths).
    void bringUp(QUrl backEnd = {}, bool signIn = true);
    // No log line and neither diagnostic file holds an ID token.
    void expectNoToken();
    void tearDownModules();

    bool waitFor(const std::function<bool()>& done, double limitSeconds = 60);
    // Frames one after another while the network works in real time: the
    // clock does not wait for requests, so polls run beside a long request.
    bool runFreely(const std::function<bool()>& done, double realSeconds = 60);
    // Engine time `pace` times as fast as real time: the servers work in real
    // time, and polls every 3 seconds must not outrun them by far.
    double pace = 10;
    bool runPaced(const std::function<bool()>& done, double realSeconds = 60);
    bool waitForJobEnd();
    // Once the job has ended well: the record the pipeline sent (its
    // "request.txt").
    Json sentRecord();
    bool waitForUploads();

    // The job configuration of that type, small and quick to paint.
    PromptConfig& config(RequestType type);

    QTemporaryDir cloudData;
    QSet<QString> tokensSeen;
    QStringList cloudArguments;
    std::unique_ptr<ServerProcess> diffusion;
    std::unique_ptr<ServerProcess> cloud;
    Log::Capture log;
    std::unique_ptr<CloudPlatform> platform;
    QPointer<AuthManager> auth;
    QPointer<CloudStorageManager> storage;
    QPointer<DocumentStoreManager> documents;
    QPointer<RemoteConfigManager> remoteConfig;
    QPointer<CloudServicesManager> services;
    QPointer<AppManager> app;
    QPointer<GenerationPipeline> pipeline;
    QPointer<ArtworkStore> store;
};

} // namespace Tavelo::Testing
