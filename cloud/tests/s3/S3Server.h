#pragma once

// A real S3-compatible server (the npm package s3rver, installed in this
// folder by scripts/test.sh) on a loopback port, with the bucket "mureva"
// and the key pair S3RVER / S3RVER; an independent S3 client (the npm AWS
// SDK) to read back what is stored; and a proxy in front of the server that
// checks every request's signature with the SDK's signer, and may fail every
// other request as a busy service does.

#include "generation/ServerProcess.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavelo::cloud::testing {

// Why the npm packages cannot be used; empty when they can.
std::string s3ToolsProblem();

struct BucketObject {
    std::string key;
    long long size = 0;
    std::string sha256;
};

class S3Server {
public:
    // Port 0: a free one; `address` is a loopback literal of either family.
    explicit S3Server(unsigned short port = 0, std::string address = "127.0.0.1");
    ~S3Server();

    unsigned short port() const { return port_; }
    std::string endpoint() const;
    void stop() { server_->stop(); }
    void start(); // again, on the same port and data
    // Every object in the bucket, as the AWS SDK reads it.
    std::vector<BucketObject> objects() const;

private:
    std::filesystem::path directory_;
    std::unique_ptr<tavelo::generation::testing::ServerProcess> server_;
    unsigned short port_ = 0;
    std::string address_;
};

// On a free port, forwarding to `targetPort` what is signed right; `flaky`:
// answers every other request itself with 503 SlowDown or 500 InternalError.
class SigningProxy {
public:
    SigningProxy(unsigned short targetPort, bool flaky = false);
    std::string endpoint() const { return process_.url(); }

private:
    tavelo::generation::testing::ServerProcess process_;
};

// Writes storage settings for `endpoint` into `folder` (with a credentials
// file holding the key pair S3RVER / `secret`), `extra` merged in; returns
// the settings file.
std::filesystem::path writeS3Settings(const std::filesystem::path& folder,
                                      const std::string& endpoint,
                                      const std::string& secret = "S3RVER",
                                      const nlohmann::json& extra = nlohmann::json::object());

} // namespace tavelo::cloud::testing
