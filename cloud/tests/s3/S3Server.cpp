#include "S3Server.h"

#include "mureva/common/HostPort.h"
#include "util/Crypto.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tavelo::cloud::testing {

using tavelo::generation::testing::ServerProcess;

namespace {

const std::filesystem::path tools = TAVELO_S3_TEST_TOOLS;

std::string script(const char* name) {
    return (tools / name).string();
}

} // namespace

std::string s3ToolsProblem() {
    if (!std::filesystem::exists(MUREVA_NODE))
        return "Node.js is missing (" MUREVA_NODE "): run scripts/deps.sh";
    for (const char* package : {"s3rver", "@aws-sdk/client-s3"})
        if (!std::filesystem::exists(tools / "node_modules" / package))
            return std::string("the npm package ") + package + " is missing in " + tools.string() +
                   ": run scripts/test.sh, or npm ci there";
    return {};
}

S3Server::S3Server(unsigned short port, std::string address)
    : directory_(std::filesystem::temp_directory_path() / ("s3rver-" + randomToken(9)))
    , port_(port)
    , address_(std::move(address)) {
    std::filesystem::create_directories(directory_);
    start();
}

void S3Server::start() {
    server_ = std::make_unique<ServerProcess>(
        MUREVA_NODE, std::vector<std::string>{script("server.js"), directory_.string(),
                                              std::to_string(port_), address_});
    server_->start();
    port_ = server_->port();
}

std::string S3Server::endpoint() const {
    return "http://" + mureva::common::bracketedHost(address_) + ":" + std::to_string(port_);
}

S3Server::~S3Server() {
    server_->stop();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::vector<BucketObject> S3Server::objects() const {
    const std::string command =
        std::string(MUREVA_NODE) + " '" + script("read-objects.js") + "' " + endpoint() + " mureva";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    if (::pclose(pipe) != 0)
        throw std::runtime_error("the AWS SDK could not read the bucket");
    std::vector<BucketObject> objects;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        auto line = nlohmann::json::parse(output.substr(start, end - start));
        objects.push_back({line["key"], line["size"], line["sha256"]});
    }
    return objects;
}

SigningProxy::SigningProxy(unsigned short targetPort, bool flaky)
    : process_(MUREVA_NODE,
               {script("proxy.js"), std::to_string(targetPort), flaky ? "flaky" : "exact"}) {
    process_.start();
}

std::filesystem::path writeS3Settings(const std::filesystem::path& folder,
                                      const std::string& endpoint, const std::string& secret,
                                      const nlohmann::json& extra) {
    std::filesystem::create_directories(folder);
    const auto credentials = folder / "s3-credentials";
    std::ofstream(credentials) << "S3RVER\n" << secret << "\n";
    nlohmann::json settings = {{"backend", "s3"},
                               {"endpoint", endpoint},
                               {"region", "us-east-1"},
                               {"bucket", "mureva"},
                               {"credentialsFile", credentials.string()},
                               {"firstRetryDelayMs", 20}};
    settings.update(extra);
    const auto file = folder / "storage.json";
    std::ofstream(file) << settings.dump();
    return file;
}

} // namespace tavelo::cloud::testing
