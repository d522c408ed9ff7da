/*
 * Serves one file as a reply body: opening fixes the descriptor and the length, then each pull
 * makes one read from where the last one stopped. The descriptor stays open as long as the object,
 * and a single buffer is refilled for every piece.
 */
#include "storage/FileBody.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo::cloud {

namespace {

// Large enough that a fast client costs few reads, small enough that many
// slow ones cost little memory.
constexpr std::size_t pieceBytes = 256u << 10;

} // namespace

std::shared_ptr<FileBody> FileBody::open(const std::filesystem::path& file) {
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    // Asked of the descriptor rather than the path, so the length belongs to the file that was
    // opened even if its name is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::shared_ptr<FileBody>(new FileBody(descriptor, std::uint64_t(status.st_size)));
}

FileBody::FileBody(int descriptor, std::uint64_t size)
    : descriptor_(descriptor)
    , size_(size)
    , piece_(pieceBytes) {}

FileBody::~FileBody() {
    ::close(descriptor_);
}

void FileBody::pull(Deliver deliver) {
    ssize_t got;
    do
        got = ::read(descriptor_, piece_.data(), piece_.size());
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return deliver(std::nullopt);
    // The view points into piece_, which the next pull overwrites.
    deliver(std::string_view(piece_.data(), std::size_t(got)));
}

} // namespace tavelo::cloud
