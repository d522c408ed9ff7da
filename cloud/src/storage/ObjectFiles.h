#pragma once

// The object folder's files, apart from what they mean.

#include "mureva/common/Http.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace tavelo::cloud {

// Creates `file` with the body's bytes, owner-only, synced with its folder
// before it returns its length. Written under a temporary name first, piece
// by piece as the body arrives, so the file is whole or absent: a body cut
// short or a failed write removes the temporary file and throws.
std::uint64_t writeFileDurably(const std::filesystem::path& file, mureva::common::BodyReader& body);

// Removes the temporary files of writes cut short, and moves every other file
// whose name is not in `named` to the folder's "orphaned" subfolder. Returns
// how many files it moved or removed.
int sweepObjectFolder(const std::filesystem::path& folder, const std::set<std::string>& named);

} // namespace tavelo::cloud
