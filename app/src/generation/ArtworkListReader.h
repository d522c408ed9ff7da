#pragma once

#include "generation/Artwork.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Tavelo::ArtworkListReader {

// The stored list is read on every start and after every write by someone
// else, and a tree of JSON values for a thousand artworks costs several times
// the artworks themselves. This reads the form artworkListToJsonText writes
// (every key of an artwork and of its configuration, in their order, each
// value of its own type or null) straight into artworks. Any other text is
// none, and the general reader judges it: the results of the two never
// differ.
std::optional<std::vector<Artwork>> readWrittenForm(std::string_view text);

} // namespace Tavelo::ArtworkListReader
