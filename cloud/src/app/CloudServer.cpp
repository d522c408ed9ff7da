#include "app/CloudServer.h"

#include "DocumentStore.h"
#include "GenerationModule.h"
#include "analytics/AnalyticsModule.h"
#include "app/StoreWhenReachable.h"
#include "auth/Accounts.h"
#include "auth/AuthModule.h"
#include "auth/Authenticator.h"
#include "auth/TokenSigner.h"
#include "catalog/CatalogPainter.h"
#include "config/ConfigModule.h"
#include "docapi/AuthorNameModule.h"
#include "docapi/DocumentModule.h"
#include "docapi/LikeCountModule.h"
#include "mureva/common/HostPort.h"
#include "mureva/common/HttpServer.h"
#include "mureva/common/Log.h"
#include "ops/OpsModule.h"
#include "storage/ObjectStore.h"
#include "storage/StorageBackend.h"
#include "storage/StorageModule.h"

#include <chrono>
#include <iostream>

namespace tavelo::cloud {

using namespace mureva::common;

std::unique_ptr<documents::DocumentStore> openStore(const std::filesystem::path& dataDir,
                                                    const std::string& postgresUrl) {
    std::filesystem::create_directories(dataDir);
    if (!postgresUrl.empty())
        return documents::openPostgresDocumentStore(postgresUrl);
    return documents::openSqliteDocumentStore(dataDir / "documents.db");
}

// A new data folder may start with a shipped remote configuration
// (cloud/data/seed-config.json holds the catalog); an existing one is kept.
static void seedRemoteConfig(const std::filesystem::path& dataDir,
                             const std::filesystem::path& seed) {
    std::filesystem::path config = dataDir / "config.json";
    if (!seed.empty() && !std::filesystem::exists(config))
        std::filesystem::copy_file(seed, config);
}

std::filesystem::path keysFolder(const std::filesystem::path& dataDir,
                                 const std::filesystem::path& keysDir) {
    return keysDir.empty() ? dataDir / "keys" : keysDir;
}

static void printListening(const std::string& address, unsigned short port) {
    std::cout << "tavelo-cloud listening on http://" << mureva::common::bracketedHost(address)
              << ":" << port << std::endl;
}

int serve(const ServeOptions& options) {
    ServerOptions serverOptions;
    serverOptions.address = options.address;
    serverOptions.port = options.port;
    serverOptions.threads = options.networkThreads;
    serverOptions.maxConnections = options.maxConnections;
    serverOptions.logCategory = "tavelo.http";
    ReachedStore reached = openStoreWhenReachable(
        [&] { return openStore(options.dataDir, options.postgresUrl); }, serverOptions,
        [&](unsigned short port) { printListening(options.address, port); });
    if (!reached.store)
        return 0; // stopped before the database answered
    auto& store = reached.store;
    const bool waited = reached.waiting != nullptr;
    if (waited)
        serverOptions.port = reached.waiting->port();
    auto objectBytes = openObjectBytes(options.dataDir, options.storageSettings);
    // A store that is down is logged (once, by the look itself) and makes
    // /healthz answer 503; the server starts all the same and serves it when it comes.
    objectBytes->problem();
    seedRemoteConfig(options.dataDir, options.seedConfig);
    Accounts accounts(*store);
    const std::filesystem::path keys = keysFolder(options.dataDir, options.keysDir);
    TokenSigner signer(keys / idTokenKeyFile);
    Authenticator authenticator(signer, [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    });
    Metrics metrics("tavelo_");
    Router router;

    HttpServer server(serverOptions, router, &metrics);
    // After waiting for the database its port is known; the waiting server
    // keeps answering 503 on it until the modules are ready.
    if (!waited)
        server.listen();

    ServerSettings settings{options.dataDir, options.publicUrl};
    if (settings.publicUrl.empty())
        settings.publicUrl = "http://" + mureva::common::bracketedHost(options.address) + ":" +
                             std::to_string(waited ? serverOptions.port : server.port());
    // Declared after the server: destroyed first, so no job holds a reply
    // when the server goes away.
    // Store reads may run on any network thread (addBlockingRead) when the
    // store is SQLite, in this process: on two cores a handed-off read spent
    // more in thread switches than in the store, and a network thread
    // reserved for the network cost as much again. A PostgreSQL that stops
    // answering would hold every network thread that ran one of its reads,
    // and with all of them held the server would answer nothing at all; its
    // reads stay on the pool, so that the rest is still served and the pool
    // answers 503 once its queue is full. Writes keep the pool.
    const std::size_t readsOnNetworkThreads =
        options.postgresUrl.empty() ? options.networkThreads : 0;
    WorkerPool databasePool(options.databaseThreads, 4096, readsOnNetworkThreads);
    ModuleContext context{settings, *store, accounts, authenticator, databasePool, metrics};
    // One object store for the storage routes and the document rules that check
    // artworks' links to its objects.
    ObjectStore objects(*store, *objectBytes, keys);

    // Every module of the server, in one place.
    std::vector<std::unique_ptr<ServiceModule>> modules;
    modules.push_back(std::make_unique<AuthModule>(signer, AuthSettings{}));
    modules.push_back(std::make_unique<DocumentModule>(objects));
    modules.push_back(std::make_unique<LikeCountModule>());
    modules.push_back(std::make_unique<AuthorNameModule>());
    modules.push_back(std::make_unique<StorageModule>(objects));
    modules.push_back(std::make_unique<ConfigModule>());
    modules.push_back(std::make_unique<AnalyticsModule>());
    modules.push_back(std::make_unique<OpsModule>(*objectBytes));
    // Destroyed (modules.clear() below) after the server has stopped: it holds replies.
    modules.push_back(generation::GenerationModule::create(
        options.dataDir, options.generationSettings, options.postgresUrl));
    modules.push_back(
        catalog::CatalogPainter::create(options.dataDir, options.generationSettings, objects));
    for (auto& module : modules)
        module->registerRoutes(router, context);
    // Gone, not only stopped: its socket must be closed before the port is
    // bound again. Between the two nothing listens for a moment; only health
    // checks can meet it, since a balancer sent nothing to an instance that
    // answered 503.
    if (waited) {
        reached.waiting.reset();
        server.listen();
    }
    server.start();
    if (!waited)
        printListening(options.address, server.port());
    logInfo("tavelo.cloud", "serving")
        .field("port", int(server.port()))
        .field("store", options.postgresUrl.empty() ? "sqlite" : "postgresql")
        .field("objects", objectBytes->where());
    server.runUntilSignalled();
    databasePool.stop();
    modules.clear();
    return 0;
}

} // namespace tavelo::cloud
