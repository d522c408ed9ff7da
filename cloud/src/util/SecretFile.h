#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace tavelo::cloud {

// The key in `file`, which must hold exactly `size` bytes. A missing file is
// created with what `make` returns: in an owner-only folder, owner-only
// itself from its first byte, and synced before it is used.
std::string readOrCreateSecretFile(const std::filesystem::path& file, std::size_t size,
                                   const std::function<std::string()>& make);

} // namespace tavelo::cloud
