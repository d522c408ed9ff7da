#pragma once

#include "generation/Artwork.h"

#include <vector>

namespace Tavelo::PreviewWindow {

// The position of `position` in a list of `count` entries, wrapping round in
// both directions (-7 in a list of 2 is 1).
int wrapIndex(int position, int count);

// `count` entries of `source` ordered by create_date, newest first (equal
// dates keep their order), starting at `startIndex` and wrapping round; empty
// for an empty source.
std::vector<Artwork> window(const std::vector<Artwork>& source, int startIndex, int count);

} // namespace Tavelo::PreviewWindow
