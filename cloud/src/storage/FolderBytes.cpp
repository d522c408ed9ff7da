/*
 * Maps each object name to a file directly inside one folder and leaves the work to helpers: the
 * durable write, the folder sweep and a body that reads from an open descriptor.
 */
#include "storage/FolderBytes.h"

#include "mureva/common/Log.h"
#include "storage/FileBody.h"
#include "storage/ObjectFiles.h"

namespace tavelo::cloud {

FolderBytes::FolderBytes(std::filesystem::path folder)
    : folder_(std::move(folder)) {
    // Only a folder made here is restricted to its owner; an existing one keeps its permissions.
    if (!std::filesystem::exists(folder_)) {
        std::filesystem::create_directories(folder_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
}

std::uint64_t FolderBytes::write(const std::string& name, mureva::common::BodyReader& body) {
    return writeFileDurably(folder_ / name, body);
}

// The record's size goes unused, as the body takes its length from the file.
std::shared_ptr<mureva::common::BodySource> FolderBytes::open(const std::string& name,
                                                              std::uint64_t) {
    return FileBody::open(folder_ / name);
}

void FolderBytes::remove(const std::string& name) {
    std::filesystem::remove(folder_ / name);
}

void FolderBytes::sweep(const std::set<std::string>& named) {
    if (int swept = sweepObjectFolder(folder_, named); swept > 0)
        mureva::common::logInfo("tavelo.storage", "object files without a record put aside")
            .field("files", swept);
}

} // namespace tavelo::cloud
