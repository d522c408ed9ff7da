#pragma once

#include <vector>

namespace Tavelo::MasonryColumns {

// How many card columns fit a holder: the ratio of the widths rounded half
// to even after taking 0.5 off, in single precision, so a ratio with a
// fraction gives its whole part and an exact odd ratio one column less
// (3.0 gives 2, 4.0 gives 4). The layout assumes at least one column.
int columnCount(float holderWidth, float cardWidth);

// Column bottoms run downwards from 0 (negative y). The shortest column is
// the one whose bottom is highest; the longest the one whose bottom is
// lowest. Ties go to the lowest column number.
int shortestColumn(const std::vector<float>& colMaxY);
int longestColumn(const std::vector<float>& colMaxY);

} // namespace Tavelo::MasonryColumns
