#pragma once

// Starts the real tavelo-cloud on a free loopback port with a temporary data
// folder, and stops it (and removes the folder) at the end. On "postgres" its
// documents are in a fresh schema of the server MUREVA_TEST_POSTGRES_URL names.

#include "TestDatabase.h"
#include "generation/ServerProcess.h"
#include "mureva/testing/HttpTestClient.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavelo::cloud::testing {

struct ApiReply {
    int status = 0;
    nlohmann::ordered_json json; // null when the body is not JSON
    std::string body;
    std::map<std::string, std::string> headers;

    std::string errorCode() const;
    int errorNumber() const;
};

struct Session {
    std::string uid;
    std::string idToken;
    std::string refreshToken;
};

// The request target of a link the server handed out ("/v1/storage/...").
std::string targetOf(const std::string& url);

class CloudProcess {
public:
    // backend: "sqlite" or "postgres"; the server runs with `arguments` added.
    explicit CloudProcess(const std::string& backend = "sqlite",
                          std::vector<std::string> arguments = {});
    // Another instance on the database of `first` (on SQLite in its data
    // folder, on PostgreSQL in a data folder of its own), `arguments` added.
    CloudProcess(const CloudProcess& first, std::vector<std::string> arguments);
    ~CloudProcess();

    // Only on "postgres" without MUREVA_TEST_POSTGRES_URL: nothing runs.
    bool unavailable() const { return !started_; }
    // Stops the server and starts it again on the same data.
    void restart();
    void stop() { server_.stop(); }
    // Kills the server with SIGKILL, as a crash would, and starts it again.
    void killAndRestart();
    // Kills it with SIGKILL and leaves it down until start(), which starts
    // it on the same data (on another port).
    void kill();
    void start() { server_.start(); }
    // The --postgres URL, empty on SQLite.
    std::string postgresUrl() const;

    unsigned short port() const { return server_.port(); }
    // The address it listens on: 127.0.0.1 unless the arguments hold a --listen.
    const std::string& address() const { return address_; }
    pid_t pid() const { return server_.pid(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // One request on a fresh connection; token empty: no Authorization.
    ApiReply call(const std::string& method, const std::string& target,
                  const std::string& body = {}, const std::string& token = {},
                  const std::string& extraHeaders = {}) const;
    Session signUp(const std::string& email, const std::string& password = "password-1");
    Session guest();
    // Runs the command line on this server's data folder; its stdout.
    std::string runCommand(const std::vector<std::string>& args, int* status = nullptr) const;

private:
    std::vector<std::string> serverArguments(std::vector<std::string> extra);

    std::filesystem::path dataDir_; // made before the server starts, removed after it stops
    bool ownsDataDir_ = true;
    std::unique_ptr<documents::testing::TestDatabase> database_;
    std::string postgresUrl_;
    std::string address_ = "127.0.0.1"; // before server_: its arguments may change it
    tavelo::generation::testing::ServerProcess server_;
    bool started_ = false;
};

} // namespace tavelo::cloud::testing
