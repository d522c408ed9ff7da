/*
 * Turns JSON text into a GenerationSettings and refuses it at the first bad value.
 * loadGenerationSettings reads the file and hands its text to parseGenerationSettings, which
 * starts from a default-built struct, so an absent key keeps the default given in the header. Each
 * entry under "endpoints" goes through parseEndpoint, which also fetches the API key of a runpod
 * endpoint. Errors leave through invalid() with the path of the key. Afterwards endpoint() and
 * serversOf() answer lookups, each with its own fallback.
 */
#include "GenerationSettings.h"

#include "Job.h"
#include "Url.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace tavelo::generation {

using nlohmann::json;

namespace {

[[noreturn]] void invalid(const std::string& key, const std::string& why) {
    throw std::runtime_error("generation settings: \"" + key + "\" " + why);
}

// The fallback stands in only for an absent key. A key that is present but null counts as the
// wrong type and is refused.
template <class T>
T read(const json& object, const std::string& key, T fallback) {
    auto found = object.find(key);
    if (found == object.end())
        return fallback;
    try {
        return found->get<T>();
    } catch (const json::exception&) {
        invalid(key, "has the wrong type");
    }
}

std::chrono::milliseconds readMs(const json& object, const std::string& key,
                                 std::chrono::milliseconds fallback) {
    long long value = read<long long>(object, key, fallback.count());
    if (value <= 0)
        invalid(key, "must be a positive number of milliseconds");
    return std::chrono::milliseconds(value);
}

// Returns the text as it was written; parsing only tests it.
std::string checkedUrl(const std::string& key, std::string text) {
    if (!Url::parse(text))
        invalid(key, "must be an http or https URL");
    return text;
}

// The environment variable wins over the file when both are named, and a variable set to an empty
// string counts as unset.
std::string readApiKey(const json& object, const std::string& id) {
    if (object.contains("api_key"))
        invalid("endpoints." + id + ".api_key",
                "is not accepted: name an environment variable (api_key_env) or a file "
                "(api_key_file) instead, so the key stays out of the settings");
    auto variable = read<std::string>(object, "api_key_env", "");
    if (!variable.empty()) {
        const char* value = std::getenv(variable.c_str());
        if (!value || !*value)
            invalid("endpoints." + id + ".api_key_env", "names an unset variable");
        return value;
    }
    auto file = read<std::string>(object, "api_key_file", "");
    if (file.empty())
        invalid("endpoints." + id, "needs api_key_env or api_key_file for the runpod service");
    std::ifstream in(file);
    std::string key;
    // Only the first line is the key, so a newline at the end of the file does not become part of
    // it.
    if (!in || !std::getline(in, key) || key.empty())
        invalid("endpoints." + id + ".api_key_file", "cannot be read");
    return key;
}

// Servers and the two time limits are read for either kind of service. The runpod keys are read
// only for that service, so a local endpoint needs no API key.
EndpointSettings parseEndpoint(const std::string& id, const json& object) {
    if (!object.is_object())
        invalid("endpoints." + id, "must be an object");
    EndpointSettings endpoint;
    std::string prefix = "endpoints." + id + ".";
    auto service = read<std::string>(object, "service", "local");
    if (service == "runpod")
        endpoint.service = ServiceKind::Runpod;
    else if (service != "local")
        invalid(prefix + "service", "must be \"local\" or \"runpod\"");
    for (const auto& server : read<std::vector<std::string>>(object, "servers", {}))
        endpoint.servers.push_back(checkedUrl(prefix + "servers", server));
    endpoint.executionTimeout = readMs(object, "execution_timeout_ms", endpoint.executionTimeout);
    endpoint.queueTtl = readMs(object, "queue_ttl_ms", endpoint.queueTtl);
    if (endpoint.service == ServiceKind::Runpod) {
        endpoint.runpodBaseUrl =
            checkedUrl(prefix + "runpod_base_url",
                       read<std::string>(object, "runpod_base_url", endpoint.runpodBaseUrl));
        endpoint.apiKey = readApiKey(object, id);
        auto protocol = read<std::string>(object, "worker_protocol", "plain");
        if (protocol == "envelope")
            endpoint.protocol = WorkerProtocol::ApiEnvelope;
        else if (protocol != "plain")
            invalid(prefix + "worker_protocol", "must be \"plain\" or \"envelope\"");
    }
    return endpoint;
}

} // namespace

bool isValidEndpointId(const std::string& id) {
    return isPlainId(id);
}

// An exact id wins over "*". The pointer leads into the endpoints map, so it holds only while that
// entry stays in place.
const EndpointSettings* GenerationSettings::endpoint(const std::string& id) const {
    auto found = endpoints.find(id);
    if (found == endpoints.end())
        found = endpoints.find("*");
    return found == endpoints.end() ? nullptr : &found->second;
}

// The list is never empty: an endpoint without servers of its own, or with an empty list, gets the
// default one.
std::vector<std::string>
GenerationSettings::serversOf(const EndpointSettings& endpointSettings) const {
    if (!endpointSettings.servers.empty())
        return endpointSettings.servers;
    return {defaultServer};
}

GenerationSettings parseGenerationSettings(const std::string& jsonText) {
    // Parsing without exceptions gives a discarded value on bad syntax, so broken text and a
    // non-object such as [1] end in the same error.
    json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw std::runtime_error("generation settings: not a JSON object");
    GenerationSettings settings;
    settings.basePath = read<std::string>(root, "base_path", settings.basePath);
    // "/v1/generation" and the empty string pass; "v1", "/v1/" and a lone "/" do not.
    if (!settings.basePath.empty() &&
        (!settings.basePath.starts_with('/') || settings.basePath.ends_with('/')))
        invalid("base_path", "must be empty or start with '/' and not end with one");
    settings.defaultServer = checkedUrl(
        "default_server", read<std::string>(root, "default_server", settings.defaultServer));
    settings.maxBodyBytes = read<std::size_t>(root, "max_body_bytes", settings.maxBodyBytes);
    settings.relayTimeout = readMs(root, "relay_timeout_ms", settings.relayTimeout);
    settings.progressTimeout = readMs(root, "progress_timeout_ms", settings.progressTimeout);
    settings.resultTtl = readMs(root, "result_ttl_ms", settings.resultTtl);
    settings.sweepInterval = readMs(root, "sweep_interval_ms", settings.sweepInterval);
    settings.perUserQueueLimit =
        read<std::size_t>(root, "per_user_queue_limit", settings.perUserQueueLimit);
    settings.lease = readMs(root, "lease_ms", settings.lease);
    settings.heartbeat = readMs(root, "heartbeat_ms", settings.heartbeat);
    // With a lease of 10000 ms, a heartbeat of 5000 passes and one of 6000 is refused, since 12000
    // is more than 10000.
    if (settings.heartbeat * 2 > settings.lease)
        invalid("heartbeat_ms",
                "must be at most half of lease_ms, so a lease outlives a late beat");
    if (auto endpoints = root.find("endpoints"); endpoints != root.end()) {
        if (!endpoints->is_object())
            invalid("endpoints", "must be an object");
        // Listing endpoints drops the built-in "*" entry, so a file that names only "sd15-anime"
        // leaves every other id without settings unless it lists "*" too.
        settings.endpoints.clear();
        for (const auto& [id, value] : endpoints->items()) {
            // "*" is let through by name because the rule for ids does not allow that character.
            if (id != "*" && !isValidEndpointId(id))
                invalid("endpoints." + id, "is not a valid endpoint id");
            settings.endpoints.emplace(id, parseEndpoint(id, value));
        }
    }
    return settings;
}

GenerationSettings loadGenerationSettings(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("generation settings: cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    return parseGenerationSettings(text.str());
}

} // namespace tavelo::generation
