// The grid axis arithmetic: positions, hit tests, hidden items and scroll
// limits of one axis with an indicator-like fixed item and lines.
#include "platform/grids/grid_axis.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// An indicator of 11 pixels, four scrolling items, 1-pixel lines, 200
// pixels of client.
TGridAxis MakeAxis(std::vector<int> sizes = {11, 50, 60, 70, 80}) {
  // The count comes first because it creates the items that SetSize fills. The default size of 0
  // does not matter here, since the loop then sets each size.
  TGridAxis axis;
  axis.SetCount(static_cast<int>(sizes.size()), 0);
  for (int i = 0; i < axis.Count(); ++i) axis.SetSize(i, sizes[static_cast<size_t>(i)]);
  axis.SetFixed(1);
  axis.SetLineWidths(1, 1);
  axis.SetExtent(200);
  return axis;
}

// Item 0 fills 0..10 and its line is pixel 11, so item 1 covers 12..61, item 2 63..122, item 3
// 124..193 and item 4 starts at 195. Pixel 200 is outside the extent and hits nothing.
TEST(GridAxis, PositionsAndHitsFollowSizesLinesAndScrolling) {
  TGridAxis axis = MakeAxis();
  EXPECT_EQ(axis.FixedExtent(), 12);
  EXPECT_EQ(axis.Start(0), 0);
  EXPECT_EQ(axis.Start(1), 12);
  EXPECT_EQ(axis.Start(2), 63);
  EXPECT_EQ(axis.Start(4), 195) << "partly in view";
  EXPECT_EQ(axis.ItemAt(11), 0) << "a line belongs to the item before it";
  EXPECT_EQ(axis.ItemAt(12), 1);
  EXPECT_EQ(axis.ItemAt(199), 4);
  EXPECT_EQ(axis.ItemAt(200), -1);
  EXPECT_EQ(axis.FullyShownCount(), 3);
  EXPECT_EQ(axis.ItemsInView(), (std::vector<int>{0, 1, 2, 3, 4}));

  // Items 1 and 2 leave the view while the fixed item stays, so item 3 takes 12..81 and item 4
  // starts at 83.
  axis.SetFirst(3);
  EXPECT_EQ(axis.Start(1), -1) << "scrolled out";
  EXPECT_EQ(axis.Start(3), 12);
  EXPECT_EQ(axis.ItemAt(12), 3);
  EXPECT_EQ(axis.ItemsInView(), (std::vector<int>{0, 3, 4}));
}

TEST(GridAxis, HiddenItemsTakeNoPixelsAndNoLine) {
  // Both -1 and 0 hide an item. Item 1 ends at 61 with its line at 62, so item 4 follows at 63
  // with no extra line for items 2 and 3.
  TGridAxis axis = MakeAxis({11, 50, -1, 0, 70});
  EXPECT_EQ(axis.Start(2), -1);
  EXPECT_EQ(axis.Start(4), 63);
  EXPECT_EQ(axis.ItemsInView(), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(axis.NextShown(2, 1), 4);
  EXPECT_EQ(axis.NextShown(3, -1), 1);
  EXPECT_EQ(axis.NextShown(0, -1), -1) << "fixed items are never a target";
}

TEST(GridAxis, ScrollLimitShowsTheLastItemWhole) {
  TGridAxis axis = MakeAxis();
  // 188 pixels of room: 80 + 1 + 70 + 1 fit, 60 more do not.
  EXPECT_EQ(axis.MaxFirst(), 3);
  // The four scrolling items need 264 pixels with their lines, and 988 are free.
  axis.SetExtent(1000);
  EXPECT_EQ(axis.MaxFirst(), 1) << "everything fits";
  axis.SetExtent(50);
  EXPECT_EQ(axis.MaxFirst(), 4) << "the last item alone does not fit";
}

TEST(GridAxis, TheViewScrollsNoFurtherThanNeededToShowAnItem) {
  TGridAxis axis = MakeAxis();
  // Item 4 starts at 195 and is cut off at 200, which does not count as shown, so the view has to
  // scroll.
  EXPECT_EQ(axis.FirstToShow(4), 3) << "80 and 70 fit in the 188 pixels of room";
  EXPECT_EQ(axis.FirstToShow(2), 1) << "already in view";
  axis.SetFirst(4);
  EXPECT_EQ(axis.FirstToShow(2), 2) << "left of the view: it becomes the first";
  axis.SetExtent(60);
  axis.SetFirst(1);
  EXPECT_EQ(axis.FirstToShow(4), 4) << "wider than the room";
}

TEST(GridAxis, BoundariesAreFoundWithinTheTolerance) {
  const TGridAxis axis = MakeAxis();
  EXPECT_EQ(axis.BoundaryAt(62, 2), 1) << "on the line after item 1";
  EXPECT_EQ(axis.BoundaryAt(60, 2), 1) << "two pixels before it";
  // Pixel 40 is 29 past the line at 11 and 22 before the line at 62.
  EXPECT_EQ(axis.BoundaryAt(40, 2), -1);
}

TEST(GridAxis, CountChangesKeepFixedAndFirstInRange) {
  TGridAxis axis = MakeAxis();
  axis.SetFirst(4);
  // First was 4, past the new last item, so it falls back to 2.
  axis.SetCount(3, 20);
  EXPECT_EQ(axis.First(), 2);
  // With one item left the fixed count drops to 0, which leaves that item to scroll.
  axis.SetCount(1, 20);
  EXPECT_EQ(axis.Fixed(), 0);
  axis.SetCount(3, 20);
  EXPECT_EQ(axis.Size(2), 20) << "new items take the default size";
  // Sizes travel with their items: 11, 20, 20 becomes 20, 20, 11.
  axis.MoveItem(0, 2);
  EXPECT_EQ(axis.Size(2), 11);
}

}  // namespace
}  // namespace tabulon::vcl
