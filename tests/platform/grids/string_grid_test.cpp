// The string grid shown offscreen: texts and objects that move with their
// rows and columns (MoveRow, and the mouse on the viewport), cells dropped
// by shrinking, editing through the in-place editor, OnSelectCell and
// OnClick, and the cell pictures of default and owner drawing.
#include "platform/grids/string_grid.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/grids/inplace_edit.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/screenshots.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// A grid with "cC rR" in every cell and &objects[row][col] as its object,
// shown at a size that holds all its cells.
class StringGridTest : public ::testing::Test {
 protected:
  // Each cell gets a text and an object address of its own, so a test can tell after a move which
  // old cell it is looking at. The grid is shown and its pending events are handled before any
  // test asks for cell rectangles or sends mouse events.
  StringGridTest() {
    grid.resize(420, 200);
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 5; ++col) {
        grid.SetCells(col, row, Text(col, row));
        grid.SetObjects(col, row, &objects[row][col]);
      }
    }
    grid.show();
    QApplication::processEvents();
  }

  static QString Text(int col, int row) { return QStringLiteral("c%1 r%2").arg(col).arg(row); }
  // Arguments are column first, as in the grid's own calls, while the array is indexed row first.
  void* Object(int col, int row) { return &objects[row][col]; }

  // Sends one mouse event straight to the viewport. Qt wants the button that caused the event
  // apart from the buttons held after it: a move has no causing button, and a release passes
  // Qt::NoButton as held. sendEvent returns after delivery, so a test can check the result at
  // once.
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QWidget* viewport = grid.viewport();
    QMouseEvent event(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  void Click(QPoint pos) {
    Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton);
  }
  // Goes to the target by way of the halfway point, so the grid sees a drag in progress before it
  // reaches the end. Both points are worked out by the caller before the press, so a move of rows
  // or columns cannot shift them.
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  QPoint At(int col, int row) const { return grid.CellRect(col, row).center(); }

  // The grid's picture, saved as `name`.
  QImage Shot(const char* name) {
    // Pending events are handled first so that the picture shows the latest state. RGB32 makes
    // each pixel opaque, so it can be compared directly with QColor::rgb().
    QApplication::processEvents();
    const QImage image = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(image.save(testing::ScreenshotPath(name), "PNG"));
    return image;
  }

  // Only the addresses matter; the values are not read. Declared before the grid, the array is
  // destroyed after it, so the grid's pointers stay valid for its whole life.
  int objects[5][5] = {};
  TStringGrid grid;
};

TEST_F(StringGridTest, StartsAsTheFrameworkGridAndIgnoresCellsOutside) {
  // A grid the fixture has not filled, to see the starting values.
  TStringGrid fresh;
  EXPECT_EQ(fresh.ColCount(), 5);
  EXPECT_EQ(fresh.RowCount(), 5);
  EXPECT_EQ(fresh.FixedCols(), 1);
  EXPECT_EQ(fresh.FixedRows(), 1);
  EXPECT_TRUE(fresh.DefaultDrawing());
  EXPECT_EQ(fresh.Cells(4, 4), QString());
  EXPECT_EQ(fresh.Objects(4, 4), nullptr);

  // One step past the end and one before the start on each axis, then a point far outside both;
  // valid indexes are 0..4.
  const QPoint outside[] = {{5, 0}, {0, 5}, {-1, 0}, {0, -1}, {100, 100}};
  for (const QPoint p : outside) {
    grid.SetCells(p.x(), p.y(), "x");
    // Any pointer that is not null will do, so that a stored object would show up in the read
    // below.
    grid.SetObjects(p.x(), p.y(), this);
    EXPECT_EQ(grid.Cells(p.x(), p.y()), QString()) << p.x() << "," << p.y();
    EXPECT_EQ(grid.Objects(p.x(), p.y()), nullptr);
  }
  // A write outside must not land in some other cell either, so one whole row and one whole column
  // are read back.
  EXPECT_EQ(grid.Rows(2), (QStringList{"c0 r2", "c1 r2", "c2 r2", "c3 r2", "c4 r2"}));
  EXPECT_EQ(grid.Cols(3), (QStringList{"c3 r0", "c3 r1", "c3 r2", "c3 r3", "c3 r4"}));
}

// MoveRow takes the row out and puts it in again at the target index, and the rows between close
// up. For 1 to 3, old rows 2 and 3 move up to 1 and 2, and old row 1 becomes row 3.
TEST_F(StringGridTest, MoveRowCarriesTextsObjectsAndHeight) {
  struct Case {
    int from, to;
    std::vector<int> order;  // the old row now at each index
  };
  // The first three cases move down, up and across the whole grid; 0 to 4 shows that MoveRow
  // accepts the title row, which the mouse cannot drop onto. The last three, with the same index
  // twice, a source past the end and a negative target, must change nothing.
  const Case cases[] = {
      {1, 3, {0, 2, 3, 1, 4}}, {4, 1, {0, 4, 1, 2, 3}}, {0, 4, {1, 2, 3, 4, 0}},
      {2, 2, {0, 1, 2, 3, 4}}, {5, 1, {0, 1, 2, 3, 4}}, {1, -1, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
    TStringGrid g;
    for (int row = 0; row < 5; ++row) {
      // Heights of 20..24 make each row known by its height as well.
      g.SetRowHeights(row, 20 + row);
      for (int col = 0; col < 5; ++col) {
        g.SetCells(col, row, Text(col, row));
        g.SetObjects(col, row, Object(col, row));
      }
    }
    std::vector<std::pair<int, int>> reported;
    g.OnRowMoved = [&](int from, int to) { reported.emplace_back(from, to); };
    g.MoveRow(c.from, c.to);
    for (int row = 0; row < 5; ++row) {
      const int old = c.order[static_cast<size_t>(row)];
      for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(g.Cells(col, row), Text(col, old)) << "cell " << col << "," << row;
        EXPECT_EQ(g.Objects(col, row), Object(col, old)) << "object " << col << "," << row;
      }
      EXPECT_EQ(g.RowHeights(row), 20 + old);
    }
    // A call that leaves the order as it was must not fire OnRowMoved.
    const bool moved = c.order != std::vector<int>{0, 1, 2, 3, 4};
    EXPECT_EQ(reported,
              moved ? (std::vector<std::pair<int, int>>{{c.from, c.to}}) : (std::vector<std::pair<int, int>>{}));
  }
}

TEST_F(StringGridTest, ARowDraggedByItsFixedCellMovesWithItsCells) {
  std::vector<std::pair<int, int>> reported;
  grid.OnRowMoved = [&](int from, int to) { reported.emplace_back(from, to); };

  // The options are still the starting ones here, so the same drag that works further down has no
  // effect.
  Drag(At(0, 1), At(0, 3));
  EXPECT_EQ(grid.Cols(0), (QStringList{"c0 r0", "c0 r1", "c0 r2", "c0 r3", "c0 r4"})) << "row moving is off";

  grid.SetGridOptions(grid.GridOptions() | goRowMoving);
  Drag(At(2, 1), At(2, 3));
  EXPECT_TRUE(reported.empty()) << "a scrolling cell moves no row";

  // While the row is dragged a mark follows the mouse across the grid.
  Mouse(QEvent::MouseButtonPress, At(0, 1), Qt::LeftButton);
  // The button stays down from here to the release below, so the state and the mark can be checked
  // in mid-drag.
  Mouse(QEvent::MouseMove, At(0, 3), Qt::LeftButton);
  EXPECT_EQ(grid.GridState(), TGridState::gsRowMoving);
  const QImage dragging = Shot("string_grid_row_drag.png");
  const QRgb mark = ColorToQColor(clHighlight).rgb();
  // The mouse is over column 0, but the pixel is taken in column 3: the mark runs across the grid
  // at the height of the mouse. The next check, in the middle of row 2, sees that the highlight
  // colour is not simply everywhere.
  EXPECT_EQ(dragging.pixel(At(3, 3).x(), At(0, 3).y()), mark);
  EXPECT_NE(dragging.pixel(At(3, 2).x(), At(3, 2).y()), mark);
  EXPECT_TRUE(reported.empty()) << "nothing moves before the release";
  // The release carries out the move: old row 1 lands at 3 and old rows 2 and 3 go up by one, with
  // their objects.
  Mouse(QEvent::MouseButtonRelease, At(0, 3), Qt::NoButton);
  ASSERT_EQ(reported, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(grid.Cols(0), (QStringList{"c0 r0", "c0 r2", "c0 r3", "c0 r1", "c0 r4"}));
  EXPECT_EQ(grid.Rows(3), (QStringList{"c0 r1", "c1 r1", "c2 r1", "c3 r1", "c4 r1"}));
  EXPECT_EQ(grid.Objects(4, 3), Object(4, 1));
  EXPECT_EQ(grid.Objects(4, 1), Object(4, 2));
  EXPECT_EQ(grid.GridState(), TGridState::gsNormal) << "the drag is over";

  // Row 4 is held by its fixed cell as before, but row 0 is fixed and no target, so the list still
  // has its one entry.
  Drag(At(0, 4), At(0, 0));
  EXPECT_EQ(reported.size(), 1u) << "a row is not dropped onto the title row";
}

TEST_F(StringGridTest, AColumnDraggedByItsTitleMovesWithItsCells) {
  std::vector<std::pair<int, int>> reported;
  grid.OnColumnMoved = [&](int from, int to) { reported.emplace_back(from, to); };
  // Row moving is on as well, to show that it does not take over a drag that starts on a title
  // cell.
  grid.SetGridOptions(grid.GridOptions() | goColMoving | goRowMoving);

  // Column 1 lands at 3 and old columns 2 and 3 go left by one, which gives the order 0, 2, 3, 1,
  // 4.
  Drag(At(1, 0), At(3, 0));
  ASSERT_EQ(reported, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(grid.Rows(0), (QStringList{"c0 r0", "c2 r0", "c3 r0", "c1 r0", "c4 r0"}));
  EXPECT_EQ(grid.Cols(3), (QStringList{"c1 r0", "c1 r1", "c1 r2", "c1 r3", "c1 r4"}));
  EXPECT_EQ(grid.Objects(3, 4), Object(1, 4));
  EXPECT_EQ(grid.Objects(1, 4), Object(2, 4));
}

// The current cell moves with its text, and so does the editor's target.
TEST_F(StringGridTest, TheCurrentCellFollowsItsRowAndColumn) {
  struct Case {
    // The same numbers are used twice, as rows with MoveRow and as columns with the mouse.
    int current, from, to, expected;
  };
  // In order: the current item itself moves from 2 to 4; an item from before it goes behind it, so
  // 2 becomes 1; one from behind goes before it, so 2 becomes 3; a move wholly behind it leaves 2
  // alone; and an item dropped on the current last place pushes 4 to 3.
  const Case cases[] = {
      {2, 2, 4, 4}, {2, 1, 3, 1}, {2, 3, 1, 3}, {2, 3, 4, 2}, {4, 1, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "current " << c.current << ", " << c.from << " to " << c.to);
    TStringGrid g;
    g.FocusCell(1, c.current);
    g.MoveRow(c.from, c.to);
    EXPECT_EQ(g.Row(), c.expected);
    TStringGrid h;
    // The same size as the fixture's grid, which has room for all five columns, so both ends of
    // the drag are in view.
    h.resize(420, 200);
    for (int col = 0; col < 5; ++col) h.SetCells(col, 0, Text(col, 0));
    h.SetGridOptions(h.GridOptions() | goColMoving);
    h.show();
    QApplication::processEvents();
    h.FocusCell(c.current, 1);
    // The points for all three events are taken before the first one is sent, while the columns
    // are still in their old places.
    const auto at = [&](int col) { return h.CellRect(col, 0).center(); };
    // The global position is left at 0,0; the local one alone says where the mouse is.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at(c.from)), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(at(c.to)), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at(c.to)), QPointF(), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(h.viewport(), &press);
    QApplication::sendEvent(h.viewport(), &move);
    QApplication::sendEvent(h.viewport(), &release);
    EXPECT_EQ(h.Col(), c.expected) << "column moved by mouse";
    // The index alone could be right by chance; the title text shows that it is still the same
    // column.
    EXPECT_EQ(h.Cells(h.Col(), 0), Text(c.current, 0)) << "the current cell keeps its text";
  }

  grid.SetGridOptions(grid.GridOptions() | goEditing | goAlwaysShowEditor | goRowMoving);
  grid.FocusCell(2, 1);
  grid.ShowEditor();
  ASSERT_TRUE(grid.EditorMode());
  // The open editor stands on cell 2,1, and its row is dragged away from under it to 3.
  Drag(At(0, 1), At(0, 3));
  ASSERT_EQ(grid.Row(), 3);
  // The text must go to the cell's new place. An editor that still aimed at row 1 would overwrite
  // "c2 r2", which moved up there from row 2.
  grid.InplaceEditor()->setText("typed");
  EXPECT_EQ(grid.Cells(2, 3), "typed") << "the moved row takes the edit";
  EXPECT_EQ(grid.Cells(2, 1), "c2 r2") << "the row that took its place is untouched";
}

// Shrinking throws the outer cells away for good. Growing back to the old size must not bring
// their texts or objects back.
TEST_F(StringGridTest, ShrinkingDropsCellsAndGrowingGivesEmptyOnes) {
  grid.SetRowCount(3);
  grid.SetColCount(2);
  EXPECT_EQ(grid.Cells(1, 2), "c1 r2");
  EXPECT_EQ(grid.Objects(1, 2), Object(1, 2));
  EXPECT_EQ(grid.Cells(4, 4), QString());
  EXPECT_EQ(grid.Rows(2), (QStringList{"c0 r2", "c1 r2"}));
  grid.SetRowCount(5);
  grid.SetColCount(5);
  // Cell 4,4 was lost to both cuts, 2,0 to the column cut, and 0,3 and 1,4 to the row cut.
  for (const QPoint p : {QPoint(4, 4), QPoint(2, 0), QPoint(0, 3), QPoint(1, 4)}) {
    EXPECT_EQ(grid.Cells(p.x(), p.y()), QString()) << p.x() << "," << p.y();
    EXPECT_EQ(grid.Objects(p.x(), p.y()), nullptr);
  }
  EXPECT_EQ(grid.Cells(1, 1), "c1 r1") << "cells within both sizes stay";
  // Row 4 was dropped and made again, so the move runs across rows from both before and after the
  // cut.
  grid.MoveRow(1, 4);
  EXPECT_EQ(grid.Cells(1, 4), "c1 r1") << "regrown rows move like the others";
}

TEST_F(StringGridTest, EditingReportsEveryChangeAndWritesTheCell) {
  // Column, row and text of each report, in the order they came.
  std::vector<std::tuple<int, int, QString>> edits;
  grid.OnSetEditText = [&](int col, int row, const QString& text) { edits.emplace_back(col, row, text); };
  // Without goEditing in the options the test would have no editor to open; it is not assumed to
  // be on from the start.
  grid.SetGridOptions(grid.GridOptions() | goEditing);
  grid.FocusCell(2, 3);

  QTest::keyClick(&grid, Qt::Key_F2);
  ASSERT_TRUE(grid.EditorMode());
  EXPECT_EQ(grid.InplaceEditor()->text(), "c2 r3") << "the editor opens on the cell's text";
  EXPECT_TRUE(edits.empty()) << "opening is no change";

  // The first key replaces the whole "c2 r3" and the second adds to it. Each key is reported and
  // written to the cell at once, without waiting for Return.
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_A);
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_B);
  EXPECT_EQ(edits, (std::vector<std::tuple<int, int, QString>>{{2, 3, "a"}, {2, 3, "ab"}}));
  EXPECT_EQ(grid.Cells(2, 3), "ab");

  // Writing the cell from code updates the open editor but must not come back as an OnSetEditText
  // call, so the count stays at 2.
  grid.SetCells(2, 3, "set");
  EXPECT_EQ(grid.InplaceEditor()->text(), "set") << "a cell written while edited shows in the editor";
  EXPECT_EQ(edits.size(), 2u) << "and is no edit";
  // The editor stands on 2,3, so a write to its neighbour does not reach it.
  grid.SetCells(3, 3, "other");
  EXPECT_EQ(grid.InplaceEditor()->text(), "set");

  // Return closes the editor and leaves the cell with the text last shown in it.
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
  EXPECT_FALSE(grid.EditorMode());
  EXPECT_EQ(grid.Cells(2, 3), "set");

  // A typed character opens the editor on the cell and replaces its text.
  QTest::keyClick(&grid, Qt::Key_Down);
  // The Down key has made 2,4 the current cell. The typed character both opens the editor there
  // and counts as its first edit, so "c2 r4" gives way to "z".
  QTest::keyClick(&grid, Qt::Key_Z);
  ASSERT_TRUE(grid.EditorMode());
  EXPECT_EQ(grid.Cells(2, 4), "z");
  EXPECT_EQ(std::get<2>(edits.back()), "z");
}

TEST_F(StringGridTest, SelectCellCanRefuseAndOnlyCellsMadeCurrentClick) {
  std::vector<QPoint> asked;
  bool refuse_col_3 = true;
  // The handler answers through can_select and writes to it only to refuse, so cells it leaves
  // alone rely on the value arriving as true. It also records each question for the check after
  // the steps.
  grid.OnSelectCell = [&](int col, int row, bool& can_select) {
    asked.emplace_back(col, row);
    if (refuse_col_3 && col == 3) can_select = false;
  };
  int clicks = 0;
  grid.OnClick = [&] { ++clicks; };

  grid.FocusCell(2, 2);
  ASSERT_EQ(grid.Col(), 2);
  // Starts the count afresh, whatever the setup above did to it.
  clicks = 0;

  struct Step {
    const char* what;
    std::function<void()> act;
    QPoint current;
    int clicks;
  };
  // The steps share one grid and run in this order, each starting from the cell the last one left.
  // From 2,2 the Right key would reach the refused column 3. After the press on 4,1 the Down key
  // gives 4,2, and there Right has nowhere to go, so no click is counted. Pressing the current
  // cell again does count.
  const Step steps[] = {
      {"a press on a refused cell", [&] { Click(At(3, 2)); }, {2, 2}, 0},
      {"a key to a refused cell", [&] { QTest::keyClick(&grid, Qt::Key_Right); }, {2, 2}, 0},
      {"a press on a fixed column's cell", [&] { Click(At(0, 3)); }, {2, 2}, 0},
      {"a press on a title cell", [&] { Click(At(2, 0)); }, {2, 2}, 0},
      {"a press on the current cell", [&] { Click(At(2, 2)); }, {2, 2}, 1},
      {"a press on an allowed cell", [&] { Click(At(4, 1)); }, {4, 1}, 1},
      {"a key to an allowed cell", [&] { QTest::keyClick(&grid, Qt::Key_Down); }, {4, 2}, 1},
      {"a key at the edge", [&] { QTest::keyClick(&grid, Qt::Key_Right); }, {4, 2}, 0},
      {"FocusCell is no click", [&] { grid.FocusCell(1, 1); }, {1, 1}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    clicks = 0;
    step.act();
    EXPECT_EQ(QPoint(grid.Col(), grid.Row()), step.current);
    EXPECT_EQ(clicks, step.clicks);
  }
  EXPECT_FALSE(asked.empty());
  // The steps pressed a fixed cell and a title cell too, yet neither may turn up in the list.
  for (const QPoint p : asked) EXPECT_TRUE(p.x() >= 1 && p.y() >= 1) << "fixed cells are refused before asking";

  // The handler holds this flag by reference, so the cell refused in the first step is now
  // allowed.
  refuse_col_3 = false;
  Click(At(3, 2));
  EXPECT_EQ(QPoint(grid.Col(), grid.Row()), QPoint(3, 2));
}

// Default drawing writes each cell's text (fixed cells included); the
// owner's handler then draws over it, or alone with DefaultDrawing off.
TEST_F(StringGridTest, CellTextsAreDrawnByDefaultAndOwnerDrawingCanReplaceThem) {
  // One scrolling and one fixed cell are emptied, so that their bare background can be checked
  // next to cells with text.
  grid.SetCells(2, 2, QString());
  grid.SetCells(0, 3, QString());
  grid.FocusCell(4, 4);  // the highlighted cell is not looked at
  // Two scrolling cells, one from the fixed column and one from the title row.
  const QRect filled[] = {grid.CellRect(1, 1), grid.CellRect(3, 2), grid.CellRect(0, 2), grid.CellRect(2, 0)};
  const QImage plain = Shot("string_grid_default.png");
  // A lower limit and not an exact count, as the number of pixels in a text depends on the font
  // and how it is rendered.
  for (const QRect& r : filled) EXPECT_GT(testing::InkPixels(plain, r), 10) << "text at " << r.x() << "," << r.y();
  EXPECT_EQ(testing::InkPixels(plain, grid.CellRect(2, 2)), 0) << "an empty cell";
  EXPECT_EQ(testing::InkPixels(plain, grid.CellRect(0, 3)), 0) << "an empty fixed cell";
  // The cell is empty, so its centre pixel shows the fill and not part of a letter.
  EXPECT_EQ(plain.pixel(grid.CellRect(0, 3).center()), ColorToQColor(grid.FixedColor()).rgb());
  EXPECT_EQ(plain.pixel(grid.CellRect(2, 2).center()), ColorToQColor(grid.Color()).rgb());

  // Moved text is drawn at its new place.
  grid.SetCells(1, 1, "WWWW");
  // Old row 2 moves up into row 1 below. Emptying this cell first means that text found at 1,1
  // afterwards could only be left over from before the move.
  grid.SetCells(1, 2, QString());
  grid.MoveRow(1, 3);
  const QImage moved = Shot("string_grid_moved_row.png");
  EXPECT_GT(testing::InkPixels(moved, grid.CellRect(1, 3)), 10);
  EXPECT_EQ(testing::InkPixels(moved, grid.CellRect(1, 1)), 0);

  // Keyed by cell, so a cell painted more than once still counts once, and the size of 25 stands
  // for five columns by five rows.
  std::map<std::pair<int, int>, TGridDrawState> drawn;
  grid.OnDrawCell = [&](QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) {
    drawn[{col, row}] = state;
    // A small square in the corner marks one cell and leaves the rest of it free, so its text can
    // still be found.
    if (col == 3 && row == 2) canvas.fillRect(QRect(rect.topLeft(), QSize(6, 6)), Qt::yellow);
  };
  const QImage over = Shot("string_grid_draw_over.png");
  EXPECT_EQ(drawn.size(), 25u) << "every cell in view";
  for (const auto& [cell, state] : drawn) {
    // The handler is told about fixed cells through gdFixed: column 0 and row 0, and no others.
    EXPECT_EQ((state & gdFixed) != 0, cell.first == 0 || cell.second == 0) << cell.first << "," << cell.second;
  }
  // Two pixels in from the corner is inside the 6 by 6 square.
  EXPECT_EQ(over.pixel(grid.CellRect(3, 2).topLeft() + QPoint(2, 2)), QColor(Qt::yellow).rgb()) << "drawn over";
  EXPECT_GT(testing::InkPixels(over, grid.CellRect(3, 2)), 10) << "the text is still there";

  // The handler stays set and still draws its square; what must go is the grid's own text and cell
  // fill.
  grid.SetDefaultDrawing(false);
  const QImage alone = Shot("string_grid_owner_drawn.png");
  EXPECT_EQ(alone.pixel(grid.CellRect(3, 2).topLeft() + QPoint(2, 2)), QColor(Qt::yellow).rgb());
  // The list includes 3,2 with its yellow square, so the zero there relies on InkPixels not
  // counting that yellow.
  for (const QRect& r : filled)
    EXPECT_EQ(testing::InkPixels(alone, r), 0) << "no default text at " << r.x() << "," << r.y();
  // The centre of a fixed cell now has the grid's Color, where the first picture had FixedColor in
  // the fixed column.
  EXPECT_EQ(alone.pixel(grid.CellRect(0, 2).center()), ColorToQColor(grid.Color()).rgb())
      << "fixed cells are not filled either";
}

}  // namespace
}  // namespace tabulon::vcl
