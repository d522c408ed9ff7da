/*
 * Copies equally sized pictures row by row into one larger picture, with the cell layout worked
 * out from the count alone.
 */
#include "Grid.h"

#include <algorithm>
#include <cmath>

namespace mureva::diffusion {

GridShape gridShape(int count) {
    int rows = std::max(1, int(std::lround(std::sqrt(double(count)))));
    rows = std::min(rows, std::max(1, count));
    // Rounds up: 5 pictures in 2 rows give (5 + 1) / 2 = 3 columns, leaving one cell unused.
    return {rows, (count + rows - 1) / rows};
}

Picture makeGrid(const std::vector<Picture>& pictures) {
    const GridShape shape = gridShape(int(pictures.size()));
    // The list must not be empty, since its first picture sets the cell size.
    const int cellWidth = pictures.front().width, cellHeight = pictures.front().height;
    Picture grid(cellWidth * shape.columns, cellHeight * shape.rows);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int left = int(i) % shape.columns * cellWidth;
        const int top = int(i) / shape.columns * cellHeight;
        for (int y = 0; y < cellHeight; ++y)
            std::copy_n(pictures[i].pixel(0, y), std::size_t(cellWidth) * 3,
                        grid.pixel(left, top + y));
    }
    return grid;
}

} // namespace mureva::diffusion
