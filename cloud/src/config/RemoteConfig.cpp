/*
 * Keeps a parsed copy of the configuration file and reads the file again when its time or size
 * differs from what was loaded. set() builds on current(), writes a complete new file and renames
 * it into place, leaving the cached copy for that same check to refresh.
 */
#include "config/RemoteConfig.h"

#include "util/Crypto.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tavelo::cloud {

namespace {

ConfigSnapshot parse(const std::string& text) {
    ConfigSnapshot snapshot;
    // Empty text, which is also what a missing file gives, means an empty map with an ETag of its
    // own.
    if (!text.empty()) {
        auto json = nlohmann::ordered_json::parse(text, nullptr, false);
        if (!json.is_object())
            throw std::runtime_error("the configuration file is not a JSON object");
        for (const auto& [key, value] : json.items()) {
            if (!value.is_string())
                throw std::runtime_error(std::string("the configuration value of \"")
                                             .append(key)
                                             .append("\" is not a string"));
            snapshot.values[key] = value.get<std::string>();
        }
    }
    // The hash covers the sorted map, not the file's text, so new spacing or key order leaves the
    // ETag as it was.
    nlohmann::ordered_json canonical(snapshot.values);
    snapshot.etag = "\"" + sha256Hex(canonical.dump()).substr(0, 32) + "\"";
    return snapshot;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

RemoteConfig::RemoteConfig(std::filesystem::path file)
    : file_(std::move(file)) {}

ConfigSnapshot RemoteConfig::current() {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    auto time = std::filesystem::last_write_time(file_, ec);
    auto size = ec ? 0 : std::filesystem::file_size(file_, ec);
    if (ec) {
        time = {};
        size = 0;
    }
    if (!loaded_ || time != loadedTime_ || size != loadedSize_) {
        // parse() may throw before the time and size are recorded, so a broken file is read again
        // on each call until it is mended.
        snapshot_ = parse(ec ? std::string() : readFile(file_));
        loadedTime_ = time;
        loadedSize_ = size;
        loaded_ = true;
    }
    return snapshot_;
}

void RemoteConfig::set(const std::string& key, const std::string& value) {
    ConfigSnapshot snapshot = current();
    snapshot.values[key] = value;
    std::filesystem::path temporary = file_;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << nlohmann::ordered_json(snapshot.values).dump(2) << '\n';
        // Checked before the rename, so a failed write leaves the old configuration in place.
        if (!out.flush())
            throw std::runtime_error("cannot write " + temporary.string());
    }
    // The temporary file lies in the same directory, which lets the rename replace the old file in
    // one step.
    std::filesystem::rename(temporary, file_);
}

} // namespace tavelo::cloud
