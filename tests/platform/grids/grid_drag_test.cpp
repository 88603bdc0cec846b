// What a press, a move and a release of the left button end in, worked out
// from the axes alone: row moving by a fixed column's cell, column moving
// by a title cell, fixed-cell clicks and plain cell clicks.
#include "platform/grids/grid_drag.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

using Kind = TGridDrag::TEnd::Kind;
using TPress = TGridDrag::TPress;

// Pixels the mouse must travel from the press before a drag starts. In the table below, going from
// y 30 to 33 is still a click, while 30 to 50 is a drag.
constexpr int kStartDistance = 4;

// One fixed item of `fixed_size`, then `count` - 1 items of 20 pixels, with
// 1-pixel lines. Columns: 0..29 | 31..80 | 82..131 | 133..182.
// Rows: 0..19 | 21..40 | 42..61 | 63..82 | 84..103.
TGridAxis MakeAxis(int count, int fixed_size, int size) {
  // The count gives all items the common size, then item 0 gets its own. The extent of 400 leaves
  // room for all the items, so an axis starts unscrolled with nothing cut off.
  TGridAxis axis;
  axis.SetCount(count, size);
  axis.SetSize(0, fixed_size);
  axis.SetFixed(1);
  axis.SetLineWidths(1, 1);
  axis.SetExtent(400);
  return axis;
}

// Column predicates handed to the drag: Press gets the one that accepts any column, Move and
// Release the one that leaves out column 0, the fixed column of these axes.
bool AnyColumn(int) { return true; }
bool ScrollingColumn(int col) { return col >= 1; }

// One press, one move and one release with the result expected at each stage. Which of the later
// fields are checked depends on pressed and kind.
struct DragCase {
  const char* what;
  TGridOptions options;
  QPoint press;
  QPoint move;  // the only move between press and release
  QPoint release;
  // Any result but kHolding ends the case right after the press, so its remaining fields are not
  // compared.
  TPress pressed;
  TGridState moving;  // the state after the move
  Kind kind;
  // Where the moved row or column came from. It is compared for the two move kinds alone; the
  // other cases carry -1 here and 0 in value.
  int index;
  // Where it is to land, as an index on the same axis: from 1 to 3 means that row 1 ends up as row
  // 3.
  int value;
  // The cell reported by kFixedClick, column first, so {0, 1} is column 0 in row 1.
  TGridCoord clicked;
};

// Each case runs a new drag through Press, Move, Release and Reset, checking the state between the
// calls. The axes are const: the drag names the move it ends in and leaves carrying it out to its
// caller.
TEST(GridDrag, PressMoveAndReleaseEndInTheirAction) {
  // Column 0 covers x 0..29 and row 1 covers y 21..40, so this point is inside the fixed cell of
  // row 1.
  const QPoint row1_fixed(15, 30);
  // The y values used below fall as follows: 10 in the title row, 30 and 33 in row 1, 50 in row 2,
  // 62 on the line after row 2, 72 in row 3 and 95 in row 4. Row 4 ends at 103, so 200 hits no
  // row. On the title row, x 55 is column 1 and 150 is column 3.
  const DragCase cases[] = {
      {"a row dragged down by its fixed cell",
       goRowMoving,
       row1_fixed,
       {15, 72},
       {15, 72},
       TPress::kHolding,
       TGridState::gsRowMoving,
       Kind::kMoveRow,
       1,
       3,
       {}},
      {"a row dragged up",
       goRowMoving,
       {15, 95},
       {15, 30},
       {15, 30},
       TPress::kHolding,
       TGridState::gsRowMoving,
       Kind::kMoveRow,
       4,
       1,
       {}},
      {"released on another row than the last move",
       goRowMoving,
       row1_fixed,
       {15, 50},
       {15, 95},
       TPress::kHolding,
       TGridState::gsRowMoving,
       Kind::kMoveRow,
       1,
       4,
       {}},
      {"the row line belongs to the row before it",
       goRowMoving,
       row1_fixed,
       {15, 62},
       {15, 62},
       TPress::kHolding,
       TGridState::gsRowMoving,
       Kind::kMoveRow,
       1,
       2,
       {}},
      {"released on the title row",
       goRowMoving,
       {15, 72},
       {15, 10},
       {15, 10},
       TPress::kHolding,
       TGridState::gsRowMoving,
       Kind::kNothing,
       -1,
       0,
       {}},
      {"released below the last row",
       goRowMoving,
       row1_fixed,
       {15, 200},
       {15, 200},
       TPress::kHolding,
       TGridState::gsRowMoving,
       Kind::kNothing,
       -1,
       0,
       {}},
      {"released back on its own row",
       goRowMoving,
       row1_fixed,
       {15, 72},
       {15, 33},
       TPress::kHolding,
       TGridState::gsRowMoving,
       Kind::kNothing,
       -1,
       0,
       {}},
      {"moved less than the start distance: a click on the fixed cell",
       goRowMoving,
       row1_fixed,
       {15, 33},
       {15, 33},
       TPress::kHolding,
       TGridState::gsNormal,
       Kind::kFixedClick,
       -1,
       0,
       {0, 1}},
      {"moved sideways only: no row move",
       goRowMoving,
       row1_fixed,
       {28, 31},
       {60, 31},
       TPress::kHolding,
       TGridState::gsNormal,
       Kind::kNothing,
       -1,
       0,
       {}},
      {"without row moving the fixed cell is a cell click",
       goColMoving,
       row1_fixed,
       {15, 72},
       {15, 72},
       TPress::kCellClick,
       TGridState::gsNormal,
       Kind::kNothing,
       -1,
       0,
       {}},
      {"a scrolling cell stays a cell click",
       goRowMoving | goColMoving,
       {60, 30},
       {60, 72},
       {60, 72},
       TPress::kCellClick,
       TGridState::gsNormal,
       Kind::kNothing,
       -1,
       0,
       {}},
      {"the corner cell moves no row",
       goRowMoving | goColMoving,
       {15, 10},
       {15, 72},
       {15, 72},
       TPress::kHolding,
       TGridState::gsNormal,
       Kind::kNothing,
       -1,
       0,
       {}},
      {"a title cell still moves its column with row moving on",
       goRowMoving | goColMoving,
       {55, 10},
       {150, 10},
       {150, 10},
       TPress::kHolding,
       TGridState::gsColMoving,
       Kind::kMoveCol,
       1,
       3,
       {}},
      {"a title cell dragged down moves no row",
       goRowMoving | goColMoving,
       {55, 10},
       {55, 72},
       {55, 72},
       TPress::kHolding,
       TGridState::gsNormal,
       Kind::kNothing,
       -1,
       0,
       {}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TGridAxis cols = MakeAxis(4, 30, 50);
    const TGridAxis rows = MakeAxis(5, 20, 20);
    TGridDrag drag;
    EXPECT_EQ(drag.Press(cols, rows, c.options, AnyColumn, c.press), c.pressed);
    // A cell click does not hold anything for the drag, so there is no move or release to follow.
    if (c.pressed != TPress::kHolding) continue;
    // Move returns true when it starts a drag. As there is a single move here, that must agree
    // with whether the state left gsNormal.
    const bool changed = drag.Move(rows, c.options, ScrollingColumn, c.move, kStartDistance);
    EXPECT_EQ(drag.State(), c.moving);
    EXPECT_EQ(changed, c.moving != TGridState::gsNormal);
    if (c.moving == TGridState::gsRowMoving) {
      EXPECT_EQ(drag.Pos(), c.move.y()) << "the mark follows the mouse";
      // The index stays that of the pressed row while the mark moves: a press at y 30 gives 1
      // wherever the mouse goes.
      EXPECT_EQ(drag.Index(), rows.ItemAt(c.press.y()));
    }
    // The target comes from the release point, not from the last move. With a move to y 50 and a
    // release at 95, row 1 goes to 4 and not to 2.
    const TGridDrag::TEnd end = drag.Release(cols, rows, ScrollingColumn, c.release);
    EXPECT_EQ(end.kind, c.kind);
    if (c.kind == Kind::kMoveRow || c.kind == Kind::kMoveCol) {
      EXPECT_EQ(end.index, c.index);
      EXPECT_EQ(end.value, c.value);
    }
    if (c.kind == Kind::kFixedClick) {
      EXPECT_EQ(end.cell, c.clicked);
    }
    EXPECT_EQ(drag.State(), c.moving) << "the state stays until Reset";
    // Release leaves the state and the held cell in place, so the caller has to reset the drag to
    // end it.
    drag.Reset();
    EXPECT_EQ(drag.State(), TGridState::gsNormal);
    EXPECT_EQ(drag.Held(), TGridCoord{});
  }
}

// With the rows scrolled, pixels name the rows in view, not the first ones.
TEST(GridDrag, ScrolledRowsMoveByTheRowsInView) {
  const TGridAxis cols = MakeAxis(4, 30, 50);
  TGridAxis rows = MakeAxis(8, 20, 20);
  // Row 3 now covers y 21..40, row 4 42..61 and row 5 63..82. The press at 30 therefore holds row
  // 3 and the release at 72 names row 5; unscrolled, the same pixels would give 1 and 3.
  rows.SetFirst(3);  // rows 3, 4, 5, ... below the title row
  TGridDrag drag;
  ASSERT_EQ(drag.Press(cols, rows, goRowMoving, AnyColumn, QPoint(15, 30)), TPress::kHolding);
  EXPECT_EQ(drag.Held(), (TGridCoord{0, 3}));
  ASSERT_TRUE(drag.Move(rows, goRowMoving, ScrollingColumn, QPoint(15, 72), kStartDistance));
  const TGridDrag::TEnd end = drag.Release(cols, rows, ScrollingColumn, QPoint(15, 72));
  EXPECT_EQ(end.kind, Kind::kMoveRow);
  EXPECT_EQ(end.index, 3);
  EXPECT_EQ(end.value, 5);
}

// Sizing comes first: a press on a row's lower line within the fixed
// column sizes the row even with row moving on.
TEST(GridDrag, RowSizingWinsOverRowMovingOnTheLine) {
  const TGridAxis cols = MakeAxis(4, 30, 50);
  const TGridAxis rows = MakeAxis(5, 20, 20);
  TGridDrag drag;
  // Pixel 41 is the line after row 1, which covers 21..40.
  EXPECT_EQ(drag.Press(cols, rows, goRowMoving | goRowSizing, AnyColumn, QPoint(15, 41)), TPress::kSizing);
  EXPECT_EQ(drag.State(), TGridState::gsRowSizing);
  // A new press replaces the sizing state without a Reset between. At y 30 the nearest lines, 20
  // and 41, are 10 and 11 pixels away, so row moving gets the press.
  EXPECT_EQ(drag.Press(cols, rows, goRowMoving | goRowSizing, AnyColumn, QPoint(15, 30)), TPress::kHolding);
}

}  // namespace
}  // namespace tabulon::vcl
