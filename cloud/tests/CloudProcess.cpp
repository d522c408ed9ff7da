#include "CloudProcess.h"

#include "util/Crypto.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelo::cloud::testing {

using nlohmann::ordered_json;

std::string ApiReply::errorCode() const {
    return json.is_object() && json.contains("error") ? json["error"].value("code", "") : "";
}

int ApiReply::errorNumber() const {
    return json.is_object() && json.contains("error") ? json["error"].value("number", 0) : 0;
}

CloudProcess::CloudProcess() {
    dataDir_ = std::filesystem::temp_directory_path() / ("tavelo-cloud-test-" + randomToken(9));
    std::filesystem::create_directories(dataDir_);
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a crashed test leaves no server behind
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::string data = dataDir_.string();
        ::execl(TAVELO_CLOUD_BINARY, "tavelo-cloud", "serve", "--data", data.c_str(), "--listen",
                "127.0.0.1:0", "--log-level", "warning", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // The first stdout line names the port; it comes once the server accepts.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    std::size_t colon = line.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("tavelo-cloud did not start: " + line);
    port_ = (unsigned short)std::stoul(line.substr(colon + 1));
}

CloudProcess::~CloudProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

ApiReply CloudProcess::call(const std::string& method, const std::string& target,
                            const std::string& body, const std::string& token,
                            const std::string& extraHeaders) const {
    std::string headers = extraHeaders;
    if (!token.empty())
        headers += (headers.empty() ? "" : "\r\n") + std::string("Authorization: Bearer ") + token;
    mureva::testing::HttpTestClient client(port_);
    auto reply = client.request(method, target, body, headers);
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
    std::string command = std::string(TAVELO_CLOUD_BINARY);
    for (const auto& arg : args)
        command += " '" + arg + "'";
    command += " --data '" + dataDir_.string() + "' 2>&1";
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
