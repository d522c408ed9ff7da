#pragma once

#include "mureva/common/HttpServer.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tavelo::documents {
class DocumentStore;
}

namespace tavelo::cloud {

struct ServeOptions {
    std::filesystem::path dataDir;
    std::string address = "127.0.0.1";
    unsigned short port = 8787;
    std::string postgresUrl; // empty: SQLite in the data folder
    std::string publicUrl;   // empty: http://ADDRESS:PORT as bound
    std::size_t networkThreads = 2;
    std::size_t maxConnections = mureva::common::ServerOptions{}.maxConnections;
    std::size_t databaseThreads = 8;
    std::filesystem::path generationSettings; // empty: DATA/generation.json when present
    std::filesystem::path seedConfig; // copied to DATA/config.json when that does not exist yet
    // empty: DATA/storage.json when present, else DATA/objects
    std::filesystem::path storageSettings;
    // The signing and download-link keys; instances of one service share it. Empty: DATA/keys.
    std::filesystem::path keysDir;
};

// The document store the server and the command line share.
std::unique_ptr<documents::DocumentStore> openStore(const std::filesystem::path& dataDir,
                                                    const std::string& postgresUrl);

// Where the keys are: `keysDir`, else DATA/keys.
std::filesystem::path keysFolder(const std::filesystem::path& dataDir,
                                 const std::filesystem::path& keysDir);
inline constexpr const char* idTokenKeyFile = "id-token.ed25519";

// Runs the server until SIGINT or SIGTERM. Prints one line
// "tavelo-cloud listening on http://ADDRESS:PORT" on stdout once it accepts.
int serve(const ServeOptions& options);

} // namespace tavelo::cloud
