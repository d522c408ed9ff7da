#pragma once

// Where the objects go when the store is S3-compatible, and with which
// credentials. The settings text names the service; the access key never
// stands in it: it comes from the environment or from a file of its own.

#include "s3/SignatureV4.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tavelo::s3 {

struct Endpoint {
    bool tls = true;
    std::string host;
    std::string port; // "443" or "80" when the address names none
};

struct S3Settings {
    Endpoint endpoint;
    std::string region = "us-east-1";
    std::string bucket;
    bool virtualHosted = false;                 // BUCKET.HOST/KEY instead of HOST/BUCKET/KEY
    std::string prefix;                         // put before every object name
    std::size_t multipartThreshold = 16u << 20; // larger objects go up in parts
    std::size_t partSize = 8u << 20;
    int attempts = 4; // tries of one request on 5xx, throttling and lost connections
    std::chrono::milliseconds firstRetryDelay{200}; // doubled at each further try
    std::chrono::milliseconds timeout{60'000};      // for each step of one request
    Credentials credentials;
};

// The environment variables the access key may come from.
inline constexpr const char* accessKeyIdVariable = "TAVELO_S3_ACCESS_KEY_ID";
inline constexpr const char* secretAccessKeyVariable = "TAVELO_S3_SECRET_ACCESS_KEY";

using Environment = std::function<const char*(const char*)>;

// Reads the "s3" settings object. The credentials come from
// "credentialsFile" (key id on the first line, secret on the second) or,
// without it, from the two environment variables. Throws
// std::invalid_argument with a message that names no secret.
S3Settings readS3Settings(const nlohmann::json& settings, const Environment& environment);

// "https://host[:port][/]" or "http://..."; throws std::invalid_argument.
Endpoint parseEndpoint(const std::string& address);

} // namespace tavelo::s3
