/*
 * Runs the app's modules against two real server processes, diffusion and cloud. A test calls
 * startServers() first and bringUp() next, since the modules are built on the cloud's address;
 * work then moves forward through the wait functions, which run the engine until a condition
 * holds. Those differ in how engine time relates to real time, which matters because the servers
 * work in real time. The modules are raw pointers that tearDownModules() deletes.
 */
#include "support/PipelineFixture.h"

#include "accounts/CredentialStore.h"
#include "platform/Json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

namespace Tavelo::Testing {

namespace {

QString seedConfigPath() {
    return QStringLiteral(MUREVA_TEST_DATA "/../../../cloud/data/seed-config.json");
}

bool writeFile(const QString& path, const std::string& text) {
    QFile file(path);
    // A short write counts as a failure, so no server starts on half a settings file.
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

} // namespace

PipelineFixture::PipelineFixture() {
    // Set before bringUp() makes any module, and left set for the rest of the test process.
    qputenv("MUREVA_CREDENTIALS", "file");
}

PipelineFixture::~PipelineFixture() {
    // Done here in the body, while the servers and the engine still exist for the modules to use.
    tearDownModules();
}

void PipelineFixture::startServers(bool localDocker, int stepMs, Json endpoints) {
    // The diffusion server comes first because the cloud's settings below need its address, known
    // once it has picked a port.
    diffusion = std::make_unique<ServerProcess>(
        ServerProcess::diffusionBinary(),
        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                    QStringLiteral("--step-ms"), QString::number(stepMs)});
    ASSERT_TRUE(diffusion->isRunning()) << ServerProcess::diffusionBinary().toStdString();

    QFile seedFile(seedConfigPath());
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    auto seed = parseJson(seedFile.readAll().toStdString());
    ASSERT_TRUE(seed);
    (*seed)["ns_game_is_local_docker"] = localDocker ? "1" : "0";
    const QString seedPath = cloudData.filePath(QStringLiteral("seed.json"));
    ASSERT_TRUE(writeFile(seedPath, dumpJson(*seed)));
    if (endpoints.is_null())
        endpoints = {{"*", {{"service", "local"}}}};
    const Json settings = {{"default_server", diffusion->url().toString().toStdString()},
                           {"endpoints", endpoints}};
    const QString settingsPath = cloudData.filePath(QStringLiteral("generation.json"));
    ASSERT_TRUE(writeFile(settingsPath, dumpJson(settings)));
    const QString data = cloudData.filePath(QStringLiteral("data"));
    // Kept without --listen so that restartCloud() can add a fixed port, while the first start
    // uses port 0 and takes a free one.
    cloudArguments = {QStringLiteral("serve"),
                      QStringLiteral("--data"),
                      data,
                      QStringLiteral("--log-level"),
                      QStringLiteral("warning"),
                      QStringLiteral("--generation"),
                      settingsPath,
                      QStringLiteral("--seed-config"),
                      seedPath};
    cloud = std::make_unique<ServerProcess>(
        ServerProcess::cloudBinary(),
        cloudArguments + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(cloud->isRunning()) << ServerProcess::cloudBinary().toStdString();
}

void PipelineFixture::restartCloud() {
    // The port must be read before the process goes. reset() comes before the new start because
    // assigning alone would start the second server while the first still held the port and the
    // data folder. With the same port, addresses given out earlier still lead to the cloud.
    const int port = cloud->url().port();
    cloud.reset();
    cloud = std::make_unique<ServerProcess>(
        ServerProcess::cloudBinary(),
        cloudArguments +
            QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(cloud->isRunning());
}

void PipelineFixture::expectNoToken() {
    // With no token collected, the search below would pass without having tested anything.
    ASSERT_FALSE(tokensSeen.isEmpty());
    auto holdsToken = [this](const QString& text) {
        if (text.contains(QLatin1String("Bearer")) || text.contains(QLatin1String("Authorization")))
            return true;
        for (const QString& token : tokensSeen)
            if (text.contains(token))
                return true;
        return false;
    };
    // The header words count as a leak even without a known token. A failing line is cut to 300
    // characters in the message.
    for (const auto& line : log.lines())
        EXPECT_FALSE(holdsToken(line.text)) << line.text.left(300).toStdString();
    for (const QString& file : {GenerationPipeline::REQUEST_FILE, GenerationPipeline::ERROR_FILE})
        EXPECT_FALSE(holdsToken(DataFolder::readText(file).value_or(QString())))
            << file.toStdString();
}

void PipelineFixture::bringUp(QUrl backEnd, bool signIn) {
    platform = std::make_unique<CloudPlatform>(cloud->url());
    auth = new AuthManager;
    auth->setCredentialStore(CredentialStore::openEncryptedFile(dataDir.path()));
    storage = new CloudStorageManager;
    documents = new DocumentStoreManager;
    remoteConfig = new RemoteConfigManager;
    services = new CloudServicesManager;
    // The services get their managers before AppManager is made, so it never sees them half
    // connected.
    services->authManager = auth;
    services->cloudStorageManager = storage;
    services->documentStoreManager = documents;
    services->remoteConfigManager = remoteConfig;
    app = new AppManager;
    pipeline = new GenerationPipeline;
    store = new ArtworkStore;
    // An invalid `backEnd` means the cloud's own generation route. The address is static, so it
    // holds beyond this test until it is set again.
    AiData::CLOUD_FUNCTION_BASE_URL =
        backEnd.isValid() ? backEnd.toString()
                          : cloud->url().toString() + QStringLiteral("/v1/generation");
    ASSERT_TRUE(waitFor([this] { return app->initialized(); }));
    // Every ID token the run sees, for expectNoToken.
    engine->onFrame(auth, [this] {
        // Looked at on each frame because a refreshed token replaces the earlier one, and both
        // have to be searched for. This is in place before the sign-in, so the first token is
        // caught as well.
        if (const auto token = auth->idToken())
            tokensSeen.insert(*token);
    });
    // Subscribed even when `signIn` is false, so a login the test makes later still fills in the
    // user data.
    AuthManager::onLoginSuccess.subscribe(
        [this](const UserData& user) { app->userData = std::make_shared<UserData>(user); });
    if (!signIn)
        return;
    auth->OnGuestLogin();
    ASSERT_TRUE(waitFor([this] { return app->userData != nullptr; }));
}

void PipelineFixture::tearDownModules() {
    // The listeners go first: the one from bringUp() holds `this`, and the static event outlives
    // the fixture.
    AuthManager::ClearAllListener();
    // The exact reverse of the order in bringUp(), so each module goes before those made ahead of
    // it; the platform follows them.
    for (QObject* object : std::initializer_list<QObject*>{store, pipeline, app, services,
                                                           remoteConfig, documents, storage, auth})
        delete object;
    platform.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool PipelineFixture::waitFor(const std::function<bool()>& done, double limitSeconds) {
    return engine->runUntil(done, limitSeconds);
}

// Frames run as fast as the machine allows, so engine time can race ahead of the servers; real
// time serves just as the limit. A condition that already holds returns true without a frame.
bool PipelineFixture::runFreely(const std::function<bool()>& done, double realSeconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > qint64(realSeconds * 1000))
            return false;
        QCoreApplication::processEvents();
        engine->runFrames(1);
    }
    return true;
}

bool PipelineFixture::runPaced(const std::function<bool()>& done, double realSeconds) {
    QElapsedTimer timer;
    timer.start();
    const double start = engine->time();
    while (!done()) {
        const qint64 now = timer.elapsed();
        if (now > qint64(realSeconds * 1000))
            return false;
        QCoreApplication::processEvents();
        // Advances by what is missing to the target, worked out from the start so that rounding
        // does not add up. With `pace` 2, a start at 10 s and 500 ms gone, the target is 11 s; an
        // engine at 10.8 s advances 0.2 s.
        engine->advance(start + double(now) / 1000 * pace - engine->time());
    }
    return true;
}

bool PipelineFixture::waitForJobEnd() {
    // Also true when the job failed or none was started, so callers check the state afterwards, as
    // sentRecord() does.
    return runPaced([this] { return app->state() != AppManager::State::CREATING_IMAGE; });
}

Json PipelineFixture::sentRecord() {
    EXPECT_TRUE(waitForJobEnd());
    EXPECT_EQ(app->state(), AppManager::State::EDITING_IMAGE)
        << app->server_error_msg.toStdString();
    const auto text = DataFolder::readText(GenerationPipeline::REQUEST_FILE);
    const auto record = text ? parseJson(text->toStdString()) : std::nullopt;
    EXPECT_TRUE(record);
    // A missing or unreadable record has failed the test above; the empty object lets the caller
    // go on without a crash here.
    return record.value_or(Json::object());
}

bool PipelineFixture::waitForUploads() {
    // True at once when no upload has begun, so call it after the store has been given its work.
    return waitFor([this] { return store->uploadsUnderWay() == 0; }, 60);
}

PromptConfig& PipelineFixture::config(RequestType type) {
    PromptConfig& config = *app->getPromptConfig(type);
    // A short job of four steps and one picture, with a fixed seed so that requests are the same
    // from run to run.
    config.positive_prompt = QStringLiteral("a lighthouse at dusk");
    config.steps = 4;
    config.batch_size = 1;
    config.seed = 1234;
    return config;
}

} // namespace Tavelo::Testing
