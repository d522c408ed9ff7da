#pragma once

// Runs one of our server programs on a free loopback port: the program
// prints "... listening on [http://]ADDRESS:PORT" once it accepts, which
// gives the port. SIGTERM and a wait at stop; a test that crashes leaves no
// process behind.

#include <string>
#include <sys/types.h>
#include <vector>

namespace tavelo::generation::testing {

class ServerProcess {
public:
    ServerProcess(std::string program, std::vector<std::string> arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    void start();
    void stop();
    unsigned short port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::string program_;
    std::vector<std::string> arguments_;
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

} // namespace tavelo::generation::testing
