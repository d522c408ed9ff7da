#pragma once

// The name this process holds job claims under. It is kept in the data
// folder (DATA/job-holder) under an exclusive lock for as long as the
// process lives, so a process that gets the lock knows the last one of
// that name is gone and may take its jobs back at once instead of waiting
// for their leases to run out. A process that finds the name locked (a
// second process on the same folder) holds claims under a name of its own.

#include <filesystem>
#include <string>

namespace tavelo::generation {

class HolderName {
public:
    explicit HolderName(const std::filesystem::path& dataDir);
    ~HolderName();
    HolderName(const HolderName&) = delete;
    HolderName& operator=(const HolderName&) = delete;

    const std::string& name() const { return name_; }
    // Whether an earlier process may have held claims under this name.
    bool inherited() const { return inherited_; }

private:
    int fd_ = -1;
    std::string name_;
    bool inherited_ = false;
};

} // namespace tavelo::generation
