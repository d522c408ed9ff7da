// The column rule and the choice of column, which every grid of cards
// (My Art, the feed, curation) lays out with.

#include "screens/gallery/MasonryColumns.h"

#include <gtest/gtest.h>

namespace Tavelo {
namespace {

TEST(MasonryColumns, ColumnCountIsTheWholePartAndOneLessForAnExactOddRatio) {
    const struct {
        float holder;
        float card;
        int columns;
    } cases[] = {
        {320, 100, 3},               // 3.2
        {300, 100, 2},               // exactly 3
        {400, 100, 4},               // exactly 4
        {412, 184, 2},               // the phone window
        {150, 100, 1}, {99, 100, 0}, // the grid keeps one column all the same
    };
    for (const auto& c : cases)
        EXPECT_EQ(MasonryColumns::columnCount(c.holder, c.card), c.columns) << c.holder / c.card;
}

TEST(MasonryColumns, ShortestAndLongestColumnsTieToTheLowestNumber) {
    using Columns = std::vector<float>;
    EXPECT_EQ(MasonryColumns::shortestColumn(Columns{-16, -16}), 0);
    EXPECT_EQ(MasonryColumns::shortestColumn(Columns{-500, -300, -300}), 1);
    EXPECT_EQ(MasonryColumns::longestColumn(Columns{-500, -300, -500}), 0);
    EXPECT_EQ(MasonryColumns::longestColumn(Columns{-100, -700, -300}), 1);
}

} // namespace
} // namespace Tavelo
