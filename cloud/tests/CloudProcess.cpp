/*
 * Runs the server binary as a child process and talks to it over HTTP or through its command line.
 * A constructor settles the data folder and the database first, turns them into the argument list,
 * and only then starts the process. call() sends one request and returns the reply both parsed and
 * raw; the sign-in helpers build on it and throw when the server refuses. runCommand() instead
 * launches a second, short-lived process on the same data. The destructor stops the server before
 * it removes the folder.
 */
#include "CloudProcess.h"

#include "mureva/common/HostPort.h"
#include "util/Crypto.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>

namespace tavelo::cloud::testing {

using nlohmann::ordered_json;

std::string ApiReply::errorCode() const {
    // A body that is not an object, or has no "error" member, gives an empty code, so tests can
    // compare codes without first checking the kind of reply.
    return json.is_object() && json.contains("error") ? json["error"].value("code", "") : "";
}

int ApiReply::errorNumber() const {
    return json.is_object() && json.contains("error") ? json["error"].value("number", 0) : 0;
}

std::string targetOf(const std::string& url) {
    return url.substr(url.find('/', url.find("://") + 3));
}

namespace {

std::filesystem::path newDataDir() {
    auto dir = std::filesystem::temp_directory_path() / ("tavelo-cloud-test-" + randomToken(9));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string postgresUrlOf(const documents::testing::TestDatabase* database) {
    return database && database->location().starts_with("postgres") ? database->location() : "";
}

} // namespace

// serverArguments() runs while server_ is being initialised. It reads dataDir_ and postgresUrl_
// and may write address_, so those members must stay declared before server_.
CloudProcess::CloudProcess(const std::string& backend, std::vector<std::string> arguments)
    : dataDir_(newDataDir())
    , database_(documents::testing::TestDatabase::create(backend))
    , postgresUrl_(postgresUrlOf(database_.get()))
    , server_(TAVELO_CLOUD_BINARY, serverArguments(std::move(arguments))) {
    // Without a database the object still exists but no process is started; started_ stays false
    // and unavailable() reports it.
    if (!database_)
        return;
    server_.start();
    started_ = true;
}

// On SQLite both instances share one folder, which `first` owns and removes, so `first` must
// outlive this one. On PostgreSQL they share only the URL, and this instance owns a new folder.
CloudProcess::CloudProcess(const CloudProcess& first, std::vector<std::string> arguments)
    : dataDir_(first.postgresUrl_.empty() ? first.dataDir_ : newDataDir())
    , ownsDataDir_(!first.postgresUrl_.empty())
    , postgresUrl_(first.postgresUrl_)
    , server_(TAVELO_CLOUD_BINARY, serverArguments(std::move(arguments))) {
    server_.start();
    started_ = true;
}

std::vector<std::string> CloudProcess::serverArguments(std::vector<std::string> extra) {
    // A later option wins, so an address among the extra arguments takes over.
    for (std::size_t i = 0; i + 1 < extra.size(); ++i)
        if (extra[i] == "--listen")
            address_ = mureva::common::splitHostPort(extra[i + 1]).value().host;
    std::vector<std::string> arguments = {
        "serve", "--data", dataDir_.string(), "--listen", "127.0.0.1:0", "--log-level", "warning"};
    if (!postgresUrl().empty()) {
        arguments.push_back("--postgres");
        arguments.push_back(postgresUrl());
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

std::string CloudProcess::postgresUrl() const {
    return postgresUrl_;
}

void CloudProcess::killAndRestart() {
    kill();
    start();
}

void CloudProcess::kill() {
    ::kill(server_.pid(), SIGKILL);
    server_.stop(); // reaps it
}

void CloudProcess::restart() {
    server_.stop();
    server_.start();
}

CloudProcess::~CloudProcess() {
    // The process has to be gone before its folder is removed. The error_code overload keeps a
    // failed removal from throwing out of a destructor.
    server_.stop();
    std::error_code ec;
    if (ownsDataDir_)
        std::filesystem::remove_all(dataDir_, ec);
}

ApiReply CloudProcess::call(const std::string& method, const std::string& target,
                            const std::string& body, const std::string& token,
                            const std::string& extraHeaders) const {
    std::string headers = extraHeaders;
    if (!token.empty())
        headers += (headers.empty() ? "" : "\r\n") + std::string("Authorization: Bearer ") + token;
    // A client per call keeps this method free of shared state, so several threads can call it at
    // once, and port() is read anew, so calls still work after a restart on another port.
    mureva::testing::HttpTestClient client(port(), std::chrono::seconds(10), address_);
    auto reply = client.request(method, target, body, headers);
    // The last argument makes parse return a discarded value instead of throwing on a body that is
    // not JSON; it is turned into null below, and the raw text stays in body.
    ApiReply result{reply.status, ordered_json::parse(reply.body, nullptr, false), reply.body,
                    reply.headers};
    if (result.json.is_discarded())
        result.json = nullptr;
    return result;
}

Session CloudProcess::signUp(const std::string& email, const std::string& password) {
    auto reply = call("POST", "/v1/auth/signUp",
                      ordered_json{{"email", email}, {"password", password}}.dump());
    if (reply.status != 201)
        throw std::runtime_error("sign-up failed: " + reply.body);
    return {reply.json["uid"], reply.json["idToken"], reply.json["refreshToken"]};
}

Session CloudProcess::guest() {
    auto reply = call("POST", "/v1/auth/signInAnonymously", "{}");
    if (reply.status != 201)
        throw std::runtime_error("guest sign-in failed: " + reply.body);
    return {reply.json["uid"], reply.json["idToken"], reply.json["refreshToken"]};
}

std::string CloudProcess::runCommand(const std::vector<std::string>& args, int* status) const {
    // Arguments are wrapped in single quotes for the shell, so spaces are fine but an argument
    // must not contain a single quote itself.
    std::string command = std::string(TAVELO_CLOUD_BINARY);
    for (const auto& arg : args)
        command += " '" + arg + "'";
    command += " --data '" + dataDir_.string() + "'";
    // Only these two commands are given the database URL; others run with the data folder alone.
    if (!postgresUrl().empty() && !args.empty() && (args[0] == "admin" || args[0] == "analytics"))
        command += " --postgres '" + postgresUrl() + "'";
    // Error messages go to stderr; merging them lets a test see them in the returned text.
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    int rc = ::pclose(pipe);
    if (status)
        *status = WEXITSTATUS(rc);
    return output;
}

} // namespace tavelo::cloud::testing
