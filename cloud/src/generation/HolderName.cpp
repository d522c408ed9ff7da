/*
 * Takes an exclusive lock on the name file and, while holding it, adopts the name found there or
 * writes a new one. Without the lock it makes a name that it does not store. Closing fd_ releases
 * the lock, so it stays open as long as the object lives.
 */
#include "HolderName.h"

#include "Job.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavelo::generation {

namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[128];
    ssize_t got;
    while ((got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

} // namespace

HolderName::HolderName(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / "job-holder";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        name_ = readAll(fd_);
        // An empty or damaged file fails this test and gets a new name, which is not inherited.
        if (isPlainId(name_)) {
            inherited_ = true;
            return;
        }
        name_ = newJobId();
        // Emptying the file first keeps the tail of a longer old text from following the new name.
        if (::ftruncate(fd_, 0) == 0 &&
            ::pwrite(fd_, name_.data(), name_.size(), 0) == static_cast<ssize_t>(name_.size()))
            ::fsync(fd_);
        return;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    name_ = newJobId();
}

HolderName::~HolderName() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tavelo::generation
