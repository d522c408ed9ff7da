#include "util/SecretFile.h"

#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo::cloud {

namespace {

void createSecretFile(const std::filesystem::path& file, const std::string& secret) {
    if (!std::filesystem::exists(file.parent_path())) {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create the key file " + file.string());
    bool written =
        ::write(fd, secret.data(), secret.size()) == ssize_t(secret.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write the key file " + file.string());
}

} // namespace

std::string readOrCreateSecretFile(const std::filesystem::path& file, std::size_t size,
                                   const std::function<std::string()>& make) {
    if (!std::filesystem::exists(file)) {
        std::string secret = make();
        createSecretFile(file, secret);
        return secret;
    }
    std::ifstream in(file, std::ios::binary);
    std::string secret((std::istreambuf_iterator<char>(in)), {});
    if (secret.size() != size)
        throw std::runtime_error("the key file is damaged: " + file.string());
    return secret;
}

} // namespace tavelo::cloud
