/*
 * Turns the JSON settings and the access key's source into a checked S3Settings, throwing
 * std::invalid_argument at the first value it cannot accept. readS3Settings() drives the work: it
 * refuses keys written into the JSON, then reads each setting through text() or number(), which
 * supply the default for a missing entry and reject a wrong type. The endpoint and bucket get
 * checks of their own. Credentials come last, from exactly one source, the file or the
 * environment.
 */
#include "s3/S3Settings.h"

#include "mureva/common/HostPort.h"

#include <fstream>
#include <stdexcept>

namespace tavelo::s3 {

namespace {

constexpr std::size_t smallestPart = 5u << 20; // the services' floor for all parts but the last

// Only a missing entry gives the fallback; one that is present but null is not a string and
// throws.
std::string text(const nlohmann::json& settings, const char* key, std::string fallback = {}) {
    auto found = settings.find(key);
    if (found == settings.end())
        return fallback;
    if (!found->is_string())
        throw std::invalid_argument(std::string("the storage setting \"") + key +
                                    "\" must be a string");
    return found->get<std::string>();
}

// A fraction is refused even when whole in value: 5.0 is stored as a float, so is_number_integer()
// is false. `least` itself is accepted.
long long number(const nlohmann::json& settings, const char* key, long long fallback,
                 long long least) {
    auto found = settings.find(key);
    if (found == settings.end())
        return fallback;
    if (!found->is_number_integer() || found->get<long long>() < least)
        throw std::invalid_argument(std::string("the storage setting \"") + key +
                                    "\" must be a whole number of at least " +
                                    std::to_string(least));
    return found->get<long long>();
}

// Bucket names as every service takes them and as a host name can carry.
bool validBucket(const std::string& name) {
    // 63 is also the longest label DNS allows, which matters when the bucket becomes part of the
    // host name.
    if (name.size() < 3 || name.size() > 63)
        return false;
    for (unsigned char c : name)
        if (!std::islower(c) && !std::isdigit(c) && c != '-' && c != '.')
            return false;
    // "logs-1" passes and "-logs" does not. Capitals, which isalnum() would accept, were already
    // turned away by the loop.
    return std::isalnum((unsigned char)name.front()) && std::isalnum((unsigned char)name.back());
}

// Lines after the second are ignored. A file with a single line leaves the secret empty and is
// refused like an empty one.
Credentials fromFile(const std::string& file) {
    std::ifstream in(file);
    if (!in)
        throw std::invalid_argument("cannot read the S3 credentials file " + file);
    Credentials credentials;
    std::getline(in, credentials.accessKeyId);
    std::getline(in, credentials.secretAccessKey);
    // A file with Windows line endings leaves '\r' at the end of each line; kept, it would become
    // part of the key and spoil every signature. Other blanks stay as they are.
    for (std::string* line : {&credentials.accessKeyId, &credentials.secretAccessKey})
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
    if (credentials.accessKeyId.empty() || credentials.secretAccessKey.empty())
        throw std::invalid_argument("the S3 credentials file " + file +
                                    " must hold the key id on its first line and the secret "
                                    "on its second");
    return credentials;
}

// A variable that is set but empty counts as missing, and one of the pair without the other is not
// enough. The values are copied into the result.
Credentials fromEnvironment(const Environment& environment) {
    const char* id = environment(accessKeyIdVariable);
    const char* secret = environment(secretAccessKeyVariable);
    if (!id || !*id || !secret || !*secret)
        throw std::invalid_argument(std::string("the S3 access key is missing: set ") +
                                    accessKeyIdVariable + " and " + secretAccessKeyVariable +
                                    ", or name a \"credentialsFile\"");
    return {id, secret};
}

} // namespace

Endpoint parseEndpoint(const std::string& address) {
    Endpoint endpoint;
    std::string rest;
    if (address.starts_with("https://")) {
        rest = address.substr(8);
    } else if (address.starts_with("http://")) {
        endpoint.tls = false;
        rest = address.substr(7);
    } else {
        throw std::invalid_argument("the S3 endpoint must start with https:// or http://");
    }
    // Drops one trailing slash at most. With two, the second remains and the check below refuses
    // the address.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    // Refuses a path, query, fragment, user name or blank, since an Endpoint has room for host and
    // port only.
    if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos)
        throw std::invalid_argument("the S3 endpoint must be scheme://host[:port] only");
    auto hostPort = mureva::common::splitHostPort(rest);
    if (!hostPort)
        throw std::invalid_argument("the S3 endpoint has no valid host and port");
    endpoint.host = std::move(hostPort->host);
    // An address that ends in store:9000 keeps port "9000"; plain "store" gets "443" or "80"
    // according to its scheme.
    endpoint.port = hostPort->port.empty() ? (endpoint.tls ? "443" : "80") : hostPort->port;
    return endpoint;
}

S3Settings readS3Settings(const nlohmann::json& settings, const Environment& environment) {
    // Comes before all other reading, so a key pasted into the settings is reported rather than
    // silently ignored. The message names the places to use, not the value found.
    for (const char* secret : {"accessKeyId", "secretAccessKey", "accessKey", "secretKey"})
        if (settings.contains(secret))
            throw std::invalid_argument(
                "the storage settings must not hold the access key: give it in " +
                std::string(accessKeyIdVariable) + " and " + secretAccessKeyVariable +
                " or in the file \"credentialsFile\" names");
    S3Settings s3;
    // The endpoint and the bucket have no default: a missing one reads as an empty string, which
    // the checks refuse.
    s3.endpoint = parseEndpoint(text(settings, "endpoint"));
    s3.region = text(settings, "region", s3.region);
    s3.bucket = text(settings, "bucket");
    if (!validBucket(s3.bucket))
        throw std::invalid_argument("the S3 bucket name must have 3 to 63 lower-case letters, "
                                    "digits, '-' or '.'");
    const std::string addressing = text(settings, "addressing", "path");
    if (addressing != "path" && addressing != "virtual")
        throw std::invalid_argument("the S3 addressing is \"path\" or \"virtual\"");
    s3.virtualHosted = addressing == "virtual";
    s3.prefix = text(settings, "prefix");
    // The struct's own defaults serve as fallbacks. For both sizes 5,242,880 is the least accepted
    // and 5,242,879 throws.
    s3.partSize = std::size_t(
        number(settings, "partSizeBytes", (long long)s3.partSize, (long long)smallestPart));
    s3.multipartThreshold =
        std::size_t(number(settings, "multipartThresholdBytes", (long long)s3.multipartThreshold,
                           (long long)smallestPart));
    // At least 1, because the first try counts as an attempt; a retry delay of 0 is allowed and
    // means no pause.
    s3.attempts = int(number(settings, "attempts", s3.attempts, 1));
    s3.firstRetryDelay = std::chrono::milliseconds(
        number(settings, "firstRetryDelayMs", s3.firstRetryDelay.count(), 0));
    s3.timeout = std::chrono::seconds(number(settings, "timeoutSeconds", 60, 1));
    const std::string file = text(settings, "credentialsFile");
    // A named file wins outright: the environment is then not consulted, even when the file turns
    // out to be unusable.
    s3.credentials = file.empty() ? fromEnvironment(environment) : fromFile(file);
    return s3;
}

} // namespace tavelo::s3
