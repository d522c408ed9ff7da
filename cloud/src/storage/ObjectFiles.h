#pragma once

// The object folder's files, apart from what they mean.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace tavelo::cloud {

// Creates `file` with `bytes`, owner-only, synced with its folder before it
// returns. Written under a temporary name first, so the file is whole or absent.
void writeFileDurably(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files of writes cut short, and moves every other file
// whose name is not in `named` to the folder's "orphaned" subfolder. Returns
// how many files it moved or removed.
int sweepObjectFolder(const std::filesystem::path& folder, const std::set<std::string>& named);

} // namespace tavelo::cloud
