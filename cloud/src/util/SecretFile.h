#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace tavelo::cloud {

// The key in `file`, which must hold exactly `size` bytes. A missing file is
// created with what `make` returns: in an owner-only folder, owner-only
// itself from its first byte, and synced before it is used.
// Of several processes starting at once on one folder, one creates the file
// and the others read what it wrote.
std::string readOrCreateSecretFile(const std::filesystem::path& file, std::size_t size,
                                   const std::function<std::string()>& make);

// The same for a file of 1 to `maxRecords` keys of `recordSize` bytes each.
std::string readOrCreateSecretRecords(const std::filesystem::path& file, std::size_t recordSize,
                                      std::size_t maxRecords,
                                      const std::function<std::string()>& make);

// Replaces the file's content at once: a reader sees the old or the new
// secret, whole. Owner-only, synced before it takes the file's name.
void replaceSecretFile(const std::filesystem::path& file, const std::string& secret);

} // namespace tavelo::cloud
