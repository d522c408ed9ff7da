#include "util/SecretFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo::cloud {

namespace {

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + std::to_string(n).
std::filesystem::path temporaryNameOf(const std::filesystem::path& file) {
    std::filesystem::path temporary = file;
    temporary += '.';
    temporary += std::to_string(::getpid());
    temporary += ".new";
    return temporary;
}

// The secret in a new owner-only file beside `file`, synced; returns its name.
std::filesystem::path writtenBeside(const std::filesystem::path& file, const std::string& secret) {
    const std::filesystem::path temporary = temporaryNameOf(file);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write the key file " + file.string());
    bool written =
        ::write(fd, secret.data(), secret.size()) == ssize_t(secret.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write the key file " + file.string());
    }
    return temporary;
}

// Written whole under a temporary name, then linked to its own name, which
// fails when the file exists: of several instances starting on one keys
// folder, one creates the key and the others read it, never a part of it.
// False when another process created the file first.
bool createSecretFile(const std::filesystem::path& file, const std::string& secret) {
    if (!std::filesystem::exists(file.parent_path())) {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
    }
    const std::filesystem::path temporary = writtenBeside(file, secret);
    const bool linked = ::link(temporary.c_str(), file.c_str()) == 0;
    const bool existed = !linked && errno == EEXIST;
    ::unlink(temporary.c_str());
    if (!linked && !existed)
        throw std::runtime_error("cannot write the key file " + file.string());
    return linked;
}

std::string readOrCreate(const std::filesystem::path& file,
                         const std::function<bool(std::size_t)>& validSize,
                         const std::function<std::string()>& make) {
    if (!std::filesystem::exists(file)) {
        std::string secret = make();
        if (createSecretFile(file, secret))
            return secret;
    }
    std::ifstream in(file, std::ios::binary);
    std::string secret((std::istreambuf_iterator<char>(in)), {});
    if (!validSize(secret.size()))
        throw std::runtime_error("the key file is damaged: " + file.string());
    return secret;
}

} // namespace

std::string readOrCreateSecretFile(const std::filesystem::path& file, std::size_t size,
                                   const std::function<std::string()>& make) {
    return readOrCreate(
        file, [size](std::size_t found) { return found == size; }, make);
}

std::string readOrCreateSecretRecords(const std::filesystem::path& file, std::size_t recordSize,
                                      std::size_t maxRecords,
                                      const std::function<std::string()>& make) {
    return readOrCreate(
        file,
        [=](std::size_t found) {
            return found > 0 && found % recordSize == 0 && found / recordSize <= maxRecords;
        },
        make);
}

void replaceSecretFile(const std::filesystem::path& file, const std::string& secret) {
    const std::filesystem::path temporary = writtenBeside(file, secret);
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write the key file " + file.string());
    }
}

} // namespace tavelo::cloud
