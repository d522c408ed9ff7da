#pragma once

#include "storage/ObjectBytes.h"

#include <filesystem>
#include <memory>

namespace tavelo::cloud {

// The bytes' store the storage settings choose: `settingsFile` when given,
// else DATA/storage.json when present, else the folder DATA/objects.
// Throws std::invalid_argument for settings it cannot use.
std::unique_ptr<ObjectBytes> openObjectBytes(const std::filesystem::path& dataDir,
                                             const std::filesystem::path& settingsFile);

} // namespace tavelo::cloud
