// The data grid's size arithmetic: rounding halves to even, row heights in
// percent and fitting the columns to the client width.
#include "viewer/grid/grid_sizing.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

// Halves go to the even neighbour on both sides of zero: 17/2 is 8.5 and gives 8, 19/2 is 9.5 and
// gives 10, and the negative pairs mirror them. Other quotients go to the nearest integer, so -8/3
// gives -3, where plain integer division would cut it to -2.
TEST(GridSizing, RoundingTakesHalvesToTheEvenNeighbour) {
  struct Case {
    int64_t numerator, denominator;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{17, 2, 8},
                                         {19, 2, 10},
                                         {-17, 2, -8},
                                         {-19, 2, -10},
                                         {7, 3, 2},
                                         {8, 3, 3},
                                         {-8, 3, -3},
                                         {0, 5, 0},
                                         {1650, 100, 16},
                                         {1750, 100, 18}}) {
    EXPECT_EQ(RoundHalfEven(c.numerator, c.denominator), c.expected) << c.numerator << "/" << c.denominator;
  }
}

// A row height is text height times percent over 100, so 17 at 50% is 8.5 and becomes 8. The way
// back divides the row height, passed first, by the base height: 25 over 16 is 156.25% and becomes
// 156.
TEST(GridSizing, RowHeightsAndPercentsRoundHalvesToEven) {
  EXPECT_EQ(RowHeightFromPercent(17, 50), 8);
  EXPECT_EQ(RowHeightFromPercent(19, 50), 10);
  EXPECT_EQ(RowHeightFromPercent(16, 100), 16);
  EXPECT_EQ(PercentFromRowHeight(24, 16), 150);
  EXPECT_EQ(PercentFromRowHeight(25, 16), 156);
  EXPECT_EQ(PercentFromRowHeight(25, 40), 62) << "62.5 goes to 62";
}

TEST(GridSizing, AutoSizeFitsTheTakingColumnsIntoTheRoom) {
  struct Case {
    const char* what;
    std::vector<SizedColumn> columns;
    int start, room, max_width;
    std::vector<int> expected;
  };
  // Widths scale by room over the sum of the taking columns, each rounded half to even, and the
  // first taking column absorbs the rounding error. Four columns of 3 in a room of 14 come to 3.5
  // each, round to 4 and make 16, so the first gives up 2. The room is first reduced by the
  // columns before the start (340 - 40 leaves 300), but not by a hidden column's width. Capped
  // columns do not pass their surplus on.
  const std::vector<Case> cases = {
      {"scaled up", {{100}, {100}}, 0, 300, 1000, {150, 150}},
      {"scaled down", {{100}, {300}}, 0, 200, 1000, {50, 150}},
      {"halves to even, rest to the first", {{3}, {3}, {3}, {3}}, 0, 14, 1000, {2, 4, 4, 4}},
      {"odd room", {{5}, {5}}, 0, 11, 1000, {5, 6}},
      {"hidden and empty columns keep their widths", {{100}, {50, false}, {0}, {100}}, 0, 300, 1000, {150, 50, 0, 150}},
      {"columns before the start take their room", {{40}, {100}, {100}}, 1, 340, 1000, {40, 150, 150}},
      {"nothing to do when it fits", {{40}, {100}, {100}}, 1, 240, 1000, {40, 100, 100}},
      {"the largest width holds, the rest stays empty", {{100}, {100}}, 0, 3000, 1000, {1000, 1000}},
      {"no room: every column keeps one pixel", {{100}, {100}}, 0, -50, 1000, {1, 1}},
      {"no taking column", {{0}, {80, false}}, 0, 300, 1000, {0, 80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutoSizeWidths(c.columns, c.start, c.room, c.max_width), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tabulon::viewer
