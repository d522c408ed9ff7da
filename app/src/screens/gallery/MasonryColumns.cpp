/*
 * Works out how many columns a card grid holds and which column's bottom is highest or lowest. No
 * state is kept, and both searches give 0 for an empty list.
 */
#include "screens/gallery/MasonryColumns.h"

#include <cmath>
#include <limits>

namespace Tavelo::MasonryColumns {

int columnCount(float holderWidth, float cardWidth) {
    // A holder of 1000 with cards of 300 gives 3.33 - 0.5 = 2.83, so 3 columns.
    const float ratio = holderWidth / cardWidth - 0.5f;
    // nearbyint under the default rounding mode rounds half to even.
    return int(std::nearbyint(ratio));
}

int shortestColumn(const std::vector<float>& colMaxY) {
    int column = 0;
    float highest = -std::numeric_limits<float>::max();
    // Bottoms {-300, -200, -200} give column 1: the strict comparison keeps the first of equals.
    for (int i = 0; i < int(colMaxY.size()); ++i)
        if (colMaxY[std::size_t(i)] > highest) {
            highest = colMaxY[std::size_t(i)];
            column = i;
        }
    return column;
}

int longestColumn(const std::vector<float>& colMaxY) {
    int column = 0;
    float lowest = std::numeric_limits<float>::max();
    for (int i = 0; i < int(colMaxY.size()); ++i)
        if (colMaxY[std::size_t(i)] < lowest) {
            lowest = colMaxY[std::size_t(i)];
            column = i;
        }
    return column;
}

} // namespace Tavelo::MasonryColumns
