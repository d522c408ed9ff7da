#pragma once

// Objects on disk under DATA/objects, each in a file named by the SHA-256 of
// its path, so no part of a client's path ever reaches the file system.
// Metadata (path, owner, download token) lives in internal collections of
// the document store.

#include "DocumentStore.h"
#include "storage/DownloadLink.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tavelo::cloud {

struct StoredObject {
    std::string path;
    std::string owner;
    std::string token;
    long long size = 0;
};

class ObjectStore {
public:
    ObjectStore(documents::DocumentStore& store, std::filesystem::path folder);

    std::optional<StoredObject> find(const std::string& path);
    std::optional<StoredObject> findByToken(const std::string& token);
    // The object a download link opens: the token is its current one and the
    // path its own, so a token opens one object only.
    std::optional<StoredObject> findByLink(const DownloadLink& link);
    // Writes the bytes durably, then the metadata; keeps an existing token so
    // that links handed out before stay valid.
    StoredObject put(const std::string& path, const std::string& owner, const std::string& bytes);
    bool remove(const std::string& path);
    std::filesystem::path fileOf(const std::string& path) const;

private:
    documents::DocumentStore& store_;
    std::filesystem::path folder_;
};

} // namespace tavelo::cloud
