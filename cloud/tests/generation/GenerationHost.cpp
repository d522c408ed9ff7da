// A tavelo-cloud with only the auth and generation modules, for the tests
// to run against while the server's composition root does not list the
// generation module yet. Same wiring as the server's own.

#include "GenerationModule.h"
#include "app/CloudServer.h"
#include "auth/Accounts.h"
#include "auth/AuthModule.h"
#include "auth/Authenticator.h"
#include "auth/TokenSigner.h"
#include "mureva/common/HttpServer.h"
#include "mureva/common/Log.h"

#include <chrono>
#include <iostream>

using namespace tavelo;
using namespace mureva::common;

// Exactly one option with its value is accepted; anything else prints the usage and exits with 2.
// Routes are registered before the server starts, so no request arrives ahead of them.
int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--data") {
        std::cerr << "usage: generation-host --data DIR\n";
        return 2;
    }
    setLogLevel(LogLevel::Warning);
    std::filesystem::path dataDir = argv[2];
    auto store = cloud::openStore(dataDir, "");
    cloud::Accounts accounts(*store);
    cloud::TokenSigner signer(dataDir / "keys" / "id-token.ed25519");
    // The authenticator takes its time from this function, in whole seconds since the Unix epoch.
    cloud::Authenticator authenticator(signer, [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    });
    Metrics metrics("tavelo_");
    Router router;
    HttpServer server(ServerOptions{}, router, &metrics);
    cloud::ServerSettings settings{dataDir, ""};
    WorkerPool databasePool(4, 4096);
    cloud::ModuleContext context{settings, *store, accounts, authenticator, databasePool, metrics};
    std::vector<std::unique_ptr<cloud::ServiceModule>> modules;
    modules.push_back(std::make_unique<cloud::AuthModule>(signer, cloud::AuthSettings{}));
    modules.push_back(generation::GenerationModule::create(dataDir, ""));
    for (auto& module : modules)
        module->registerRoutes(router, context);
    server.start();
    // The port is read after start(). The line ends with endl rather than a bare newline because
    // that flushes it at once, even into a pipe, so a parent process can read the address while
    // the server runs.
    std::cout << "tavelo-cloud listening on http://127.0.0.1:" << server.port() << std::endl;
    server.runUntilSignalled();
    // The pool is stopped before the modules are destroyed, since they were given it through the
    // context and may have work on it.
    databasePool.stop();
    modules.clear();
    return 0;
}
