/*
 * Runs the diffusion-preview program as a child process and exchanges JSON with it over HTTP. The
 * constructor forks, then blocks until the child's standard output names its port, so requests can
 * follow as soon as it returns. Each request opens its own client on that port, and the destructor
 * ends and reaps the child.
 */
#include "ServerProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mureva::diffusion::testing {
namespace {

constexpr auto startLimit = std::chrono::seconds(20);
constexpr auto requestLimit = std::chrono::seconds(120);

// Reads the start line "... listening on 127.0.0.1:PORT" from the pipe.
unsigned short readPort(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    // The wait is recomputed on each pass, so a line arriving in pieces still shares one 20-second
    // budget.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            throw std::runtime_error("diffusion-preview did not start in time");
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            throw std::runtime_error("diffusion-preview ended before listening");
        line.append(buffer, std::size_t(n));
    }
    const auto colon = line.rfind(':', line.find('\n'));
    return static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
}

JsonReply toJsonReply(const mureva::testing::HttpReply& reply) {
    // With exceptions off, a body that is not JSON still returns its status and text.
    return {reply.status, reply.body, nlohmann::ordered_json::parse(reply.body, nullptr, false)};
}

} // namespace

ServerProcess::ServerProcess(std::vector<std::string> arguments, const ProcessSetup& setup) {
    // Port 0 lets the kernel pick a free port, so parallel servers don't collide.
    arguments.insert(arguments.begin(), {DIFFUSION_PREVIEW_EXE, "--listen", "127.0.0.1:0"});
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (!setup.stderrFile.empty()) {
            const int log = open(setup.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        if (setup.maxOpenFiles) {
            const rlimit limit{*setup.maxOpenFiles, *setup.maxOpenFiles};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test process.
        _exit(127);
    }
    // While the parent held this write end, read could not report end of file, and a child that
    // died early would look like a slow start.
    close(out[1]);
    try {
        port_ = readPort(out[0]);
    } catch (...) {
        // No destructor runs when a constructor throws, so the child is killed and reaped here.
        close(out[0]);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw;
    }
    close(out[0]);
}

ServerProcess::~ServerProcess() {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Zero means the child is still running; once it has ended, this call reaps it and fills
    // status.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ADD_FAILURE() << "diffusion-preview did not stop on SIGTERM";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A clean stop exits 0; sanitizer reports at exit show up here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "diffusion-preview ended with status " << status;
}

JsonReply ServerProcess::get(const std::string& target) const {
    mureva::testing::HttpTestClient client(port_, requestLimit);
    return toJsonReply(client.request("GET", target));
}

JsonReply ServerProcess::post(const std::string& target, const std::string& body) const {
    mureva::testing::HttpTestClient client(port_, requestLimit);
    return toJsonReply(client.request("POST", target, body, "Content-Type: application/json"));
}

} // namespace mureva::diffusion::testing
