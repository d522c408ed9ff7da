#pragma once

// The grid picture of a batch, laid out as the web UI does by default:
// round(sqrt(n)) rows, as many columns as needed, empty cells black.

#include "Picture.h"

#include <vector>

namespace mureva::diffusion {

struct GridShape {
    int rows;
    int columns;
};

GridShape gridShape(int count);
// All pictures have the size of the first.
Picture makeGrid(const std::vector<Picture>& pictures);

} // namespace mureva::diffusion
