#pragma once

// Objects' bytes as files of one folder (DATA/objects), each written under a
// temporary name, synced and renamed, so a file is whole or absent.

#include "storage/ObjectBytes.h"

#include <filesystem>

namespace tavelo::cloud {

class FolderBytes : public ObjectBytes {
public:
    explicit FolderBytes(std::filesystem::path folder);

    std::uint64_t write(const std::string& name, mureva::common::BodyReader& body) override;
    std::shared_ptr<mureva::common::BodySource> open(const std::string& name,
                                                     std::uint64_t size) override;
    void remove(const std::string& name) override;
    // Removes the temporary files of writes cut short and moves files no
    // record names to the folder's "orphaned" subfolder: one process owns
    // the folder, so nothing is between its bytes and its record at start.
    void sweep(const std::set<std::string>& named) override;
    std::optional<std::string> problem() override { return std::nullopt; }
    std::string where() const override { return "folder"; }

private:
    std::filesystem::path folder_;
};

} // namespace tavelo::cloud
