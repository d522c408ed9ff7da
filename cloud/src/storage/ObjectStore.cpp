#include "storage/ObjectStore.h"

#include "util/Crypto.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace tavelo::cloud {

namespace {

constexpr const char* objects = "_objects";
constexpr const char* links = "_links";

void writeDurably(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::path temporary = file;
    temporary += '.';
    temporary += randomToken(6);
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temporary.string());
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(temporary);
        throw std::runtime_error("cannot write " + file.string());
    }
    int directory = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

StoredObject fromFields(const nlohmann::ordered_json& f) {
    return {f.value("path", ""), f.value("owner", ""), f.value("token", ""), f.value("size", 0LL)};
}

} // namespace

ObjectStore::ObjectStore(documents::DocumentStore& store, std::filesystem::path folder)
    : store_(store)
    , folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

std::filesystem::path ObjectStore::fileOf(const std::string& path) const {
    return folder_ / sha256Hex(path);
}

std::optional<StoredObject> ObjectStore::find(const std::string& path) {
    auto doc = store_.get(objects, sha256Hex(path));
    return doc ? std::optional(fromFields(doc->fields)) : std::nullopt;
}

std::optional<StoredObject> ObjectStore::findByToken(const std::string& token) {
    if (token.empty() || token.size() > 128 || token.find('/') != std::string::npos)
        return std::nullopt;
    auto link = store_.get(links, token);
    return link ? find(link->fields.value("path", "")) : std::nullopt;
}

std::optional<StoredObject> ObjectStore::findByLink(const DownloadLink& link) {
    auto object = findByToken(link.token);
    if (!object || object->token != link.token || object->path != link.path)
        return std::nullopt;
    return object;
}

StoredObject ObjectStore::put(const std::string& path, const std::string& owner,
                              const std::string& bytes) {
    auto existing = find(path);
    StoredObject object{path, owner, existing ? existing->token : randomToken(32),
                        (long long)bytes.size()};
    writeDurably(fileOf(path), bytes);
    store_.set(
        objects,
        {sha256Hex(path),
         {{"path", path}, {"owner", owner}, {"token", object.token}, {"size", object.size}}});
    if (!existing)
        store_.set(links, {object.token, {{"path", path}}});
    return object;
}

bool ObjectStore::remove(const std::string& path) {
    auto existing = find(path);
    if (!existing)
        return false;
    store_.remove(links, existing->token);
    store_.remove(objects, sha256Hex(path));
    std::filesystem::remove(fileOf(path));
    return true;
}

} // namespace tavelo::cloud
