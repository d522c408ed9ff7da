#include "screens/generate/pickers/TagRowLayout.h"

#include <gtest/gtest.h>

namespace Tavelo {
namespace {

struct LayoutCase {
    const char* name;
    double width;
    std::vector<double> chipWidths; // all 30 high
    std::vector<QPointF> positions;
    double height;
};

class TagRowLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TagRowLayoutTest, PlacesChipsInRowsAndSizesTheContainer) {
    const LayoutCase& c = GetParam();
    std::vector<QSizeF> sizes;
    for (double w : c.chipWidths)
        sizes.emplace_back(w, 30);
    const auto result = TagRowLayout{}.layOut(c.width, sizes);
    EXPECT_EQ(result.positions, c.positions);
    EXPECT_DOUBLE_EQ(result.containerSize.width(), c.width);
    EXPECT_DOUBLE_EQ(result.containerSize.height(), c.height);
}

// Rows 35 apart (30 high + 5); the container reaches 5 + 35 below the last
// row's top, whether or not a wrap happened.
INSTANTIATE_TEST_SUITE_P(
    Rows, TagRowLayoutTest,
    ::testing::Values(LayoutCase{"Empty", 100, {}, {}, 10},
                      LayoutCase{"OneRow", 100, {40, 40}, {{5, -5}, {50, -5}}, 45},
                      // 50 + 40 + 5 = 95 fits exactly into 95; one more wraps.
                      LayoutCase{
                          "ExactFitThenWrap", 95, {40, 40, 10}, {{5, -5}, {50, -5}, {5, -40}}, 80},
                      LayoutCase{"TwoWraps", 60, {50, 50, 50}, {{5, -5}, {5, -40}, {5, -75}}, 115},
                      // A chip wider than the row starts its own row rather than leaving an
                      // empty one above it.
                      LayoutCase{"TooWide", 60, {200, 10}, {{5, -5}, {5, -40}}, 80}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TagRowLayoutSpacingTest, PaddingAndSpacingApartFromEachOther) {
    const TagRowLayout layout{QPointF(10, 20), QPointF(4, 6)};
    const auto result = layout.layOut(110, {{40, 30}, {40, 30}, {40, 30}});
    EXPECT_EQ(result.positions, (std::vector<QPointF>{{10, -20}, {54, -20}, {10, -56}}));
    EXPECT_EQ(result.next, QPointF(54, -56));
    EXPECT_DOUBLE_EQ(result.containerSize.height(), 20 + 36 + 56);
}

} // namespace
} // namespace Tavelo
