/*
 * Writes and tidies the files of one folder. A write streams the body into a temporary file beside
 * the target, syncs it, renames it and syncs the folder; the sweep recognises what interrupted
 * writes left by the suffix both functions share.
 */
#include "storage/ObjectFiles.h"

#include "util/Crypto.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace tavelo::cloud {

namespace {

constexpr std::string_view temporarySuffix = ".tmp";

void syncFolder(const std::filesystem::path& folder) {
    int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

// One write may take only part of the bytes, so the rest is offered again until none is left.
bool writeWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace

std::uint64_t writeFileDurably(const std::filesystem::path& file,
                               mureva::common::BodyReader& body) {
    std::filesystem::path temporary = file;
    temporary += '.';
    temporary += randomToken(6);
    temporary += temporarySuffix;
    // O_EXCL makes a clash of temporary names fail instead of overwriting another write's file.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temporary.string());
    std::uint64_t size = 0;
    bool ok = true;
    try {
        for (std::string_view piece; ok && !(piece = body.next()).empty(); size += piece.size())
            ok = writeWhole(fd, piece);
    } catch (...) {
        ::close(fd);
        std::filesystem::remove(temporary);
        throw;
    }
    // The contents are synced before the rename, so that after a crash the final name does not
    // stand for bytes that never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(temporary);
        throw std::runtime_error("cannot write " + file.string());
    }
    // The rename is an entry of the folder, and lasts through a crash only once the folder is
    // synced too.
    syncFolder(file.parent_path());
    return size;
}

int sweepObjectFolder(const std::filesystem::path& folder, const std::set<std::string>& named) {
    const std::filesystem::path orphaned = folder / "orphaned";
    int swept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // This also passes over the "orphaned" subfolder, so files put aside earlier are not
        // counted again.
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        if (name.ends_with(temporarySuffix)) {
            std::filesystem::remove(entry.path());
        } else if (!named.contains(name)) {
            if (!std::filesystem::exists(orphaned)) {
                std::filesystem::create_directory(orphaned);
                std::filesystem::permissions(orphaned, std::filesystem::perms::owner_all);
            }
            std::filesystem::rename(entry.path(), orphaned / name);
        } else {
            continue;
        }
        ++swept;
    }
    if (swept > 0)
        syncFolder(folder);
    return swept;
}

} // namespace tavelo::cloud
