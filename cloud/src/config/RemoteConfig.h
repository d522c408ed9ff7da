#pragma once

// The remote configuration: a map of key to string value in DATA/config.json.
// The command line edits the file (written whole, atomically); the server
// rereads it when it changes, so edits reach the next fetch without a restart.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace tavelo::cloud {

struct ConfigSnapshot {
    std::map<std::string, std::string> values;
    std::string etag; // quoted, as the header carries it
};

class RemoteConfig {
public:
    explicit RemoteConfig(std::filesystem::path file);

    // Throws std::runtime_error when the file is not a JSON object of strings.
    ConfigSnapshot current();
    void set(const std::string& key, const std::string& value);

private:
    std::filesystem::path file_;
    std::mutex mutex_;
    std::filesystem::file_time_type loadedTime_{};
    std::uintmax_t loadedSize_ = 0;
    bool loaded_ = false;
    ConfigSnapshot snapshot_;
};

} // namespace tavelo::cloud
