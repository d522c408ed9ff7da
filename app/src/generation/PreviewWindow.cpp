/*
 * Cuts a wrapping run out of a list of artworks by sorting their indices by date and folding every
 * wanted position back into the list.
 */
#include "generation/PreviewWindow.h"

#include <algorithm>

namespace Tavelo::PreviewWindow {

int wrapIndex(int position, int count) {
    // The remainder takes the sign of `position`: -7 % 2 is -1, and adding 2 gives 1. `count` must
    // be positive.
    const int remainder = position % count;
    return remainder < 0 ? remainder + count : remainder;
}

std::vector<Artwork> window(const std::vector<Artwork>& source, int startIndex, int count) {
    std::vector<Artwork> entries;
    if (source.empty() || count <= 0)
        return entries;
    // Order indices, not artworks: one sort per call, no copies but the window.
    std::vector<int> order(source.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int left, int right) {
        return source[std::size_t(left)].create_date > source[std::size_t(right)].create_date;
    });
    entries.reserve(std::size_t(count));
    // A `count` above the source's size goes round again and repeats artworks.
    for (int k = 0; k < count; ++k)
        entries.push_back(
            source[std::size_t(order[std::size_t(wrapIndex(startIndex + k, int(order.size())))])]);
    return entries;
}

} // namespace Tavelo::PreviewWindow
