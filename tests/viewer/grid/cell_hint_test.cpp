// Cell hints: the fit test for one-line and word-wrapped text, and the
// grid's hint window: shown once per cell, at the cell, hidden by its
// timer, never for text that fits.
#include "viewer/grid/cell_hint.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include <cstdint>
#include <memory>

#include "tabulon/engine/type_words.h"
#include "platform/db/data_source.h"
#include "platform/db/field.h"
#include "platform/vcl/hint_window.h"
#include "tests/support/db/memory_data_set.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "viewer/grid/zk_db_grid.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

using Rig = testing::GridRig<TzkDBGrid>;

TEST(CellHint, TextNeedsAHintWhenItFitsNeitherOnOneLineNorWrapped) {
  const QFont font;
  const QFontMetrics fm(font);
  const int line = fm.height();
  const QString text = "Name 1";
  // The 8 extra pixels leave room for the cell's margins but not for " 1", so "Name 1" has to
  // wrap.
  const int wrap_width = fm.horizontalAdvance("Name") + 8;  // "Name" and "1" on two lines
  EXPECT_FALSE(
      CellTextNeedsHint(font, text, QSize(fm.horizontalAdvance(text) + 5, line), vcl::TAlignment::taLeftJustify));
  // The cell is high enough for one line, while the wrapped text takes two, so part of it would be
  // cut.
  EXPECT_TRUE(CellTextNeedsHint(font, text, QSize(wrap_width, line + 4), vcl::TAlignment::taLeftJustify));
  EXPECT_FALSE(CellTextNeedsHint(font, text, QSize(wrap_width, 4 * line), vcl::TAlignment::taLeftJustify))
      << "fits after word-wrapping in a tall cell";
  EXPECT_TRUE(CellTextNeedsHint(font, "Namenlos", QSize(wrap_width, 4 * line), vcl::TAlignment::taLeftJustify))
      << "one word wider than the cell";
  EXPECT_TRUE(
      CellTextNeedsHint(font, text, QSize(fm.horizontalAdvance(text) + 5, line - 1), vcl::TAlignment::taLeftJustify))
      << "a row lower than a line";
  EXPECT_FALSE(CellTextNeedsHint(font, QString(), QSize(1, 1), vcl::TAlignment::taLeftJustify));
}

class GridHintTest : public ::testing::Test {
 protected:
  GridHintTest() : rig_(10) {
    // The last hinted cell is kept outside the grid and outlives a test. Unless it is reset, a
    // hint shown at the same cell by an earlier test could suppress the first one here.
    TzkCellHint::SetLastCell({});
    name_ = rig_.grid.Columns()[1];
    // Narrows NAME so that "Name 1" no longer fits on one line; without this the grid would have
    // no reason to show a hint.
    name_->SetWidth(QFontMetrics(name_->Font().font).horizontalAdvance("Name") + 8);
  }
  void MoveTo(QPoint pos) { rig_.Mouse(QEvent::MouseMove, pos, Qt::NoButton); }
  // Grid column 2 is the dataset column at index 1, because the indicator takes column 0. Data row
  // 0 lies below the title row, hence the offset.
  QPoint NameCell(int data_row) { return rig_.At(2, rig_.grid.TitleOffset() + data_row); }
  vcl::THintWindow* Hint() { return rig_.grid.CellHintWindow(); }

  Rig rig_;
  // Owned by the grid inside rig_, so it is valid just as long as rig_ is.
  vcl::TColumn* name_;
};

TEST_F(GridHintTest, AHintShowsTheWholeTextOncePerCellAtTheCell) {
  MoveTo(NameCell(0));
  ASSERT_TRUE(Hint()->Active());
  EXPECT_EQ(Hint()->text(), "Name 1");
  const QRect cell = rig_.grid.CellRect(2, rig_.grid.TitleOffset());
  EXPECT_EQ(Hint()->geometry().topLeft(), rig_.grid.viewport()->mapToGlobal(cell.topLeft()));
  EXPECT_GE(Hint()->width(), QFontMetrics(Hint()->font()).horizontalAdvance("Name 1"));

  // Hiding the hint does not forget its cell. The next move stays inside that cell and shows
  // nothing; a visit to another cell is what lets the hint come back.
  rig_.grid.HideCellHint();
  MoveTo(NameCell(0) + QPoint(2, 1));
  EXPECT_FALSE(Hint()->Active()) << "moving within the cell shows no second hint";
  MoveTo(rig_.At(1, rig_.grid.TitleOffset()));
  EXPECT_FALSE(Hint()->Active()) << "\"1\" fits its cell";
  MoveTo(NameCell(0));
  EXPECT_TRUE(Hint()->Active()) << "back from another cell";
  rig_.Key(Qt::Key_Down);
  EXPECT_FALSE(Hint()->Active()) << "a key hides it";
}

TEST_F(GridHintTest, TheTimerHidesTheHint) {
  rig_.grid.SetHintInterval(30);
  MoveTo(NameCell(1));
  ASSERT_TRUE(Hint()->Active());
  // qWaitFor keeps the event loop running, which the hide timer needs in order to fire. The 2000
  // ms limit is far above the 30 ms interval, so a slow machine does not fail the test.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Hint()->Active(); }, 2000));
}

TEST_F(GridHintTest, NoHintForTextThatFitsWrappedInATallRowOrWithHintsOff) {
  rig_.grid.SetCellHeights(400);
  MoveTo(NameCell(0));
  EXPECT_FALSE(Hint()->Active());
  // The height goes back before hints are switched off, so that the tall row is not what keeps the
  // hint away. The move then goes to a different cell than before.
  rig_.grid.SetCellHeights(100);
  rig_.grid.SetHintCells(false);
  MoveTo(NameCell(1));
  EXPECT_FALSE(Hint()->Active());
}

// Number columns over the widest value of each type: the default widths fit
// them whole; a column the user narrows cuts its text, and its hint shows
// all of it.
TEST(CellHint, WidestNumbersFitTheirDefaultColumnsAndANarrowedOneHintsTheWholeText) {
  namespace e = tabulon::engine;
  using db::testing::FieldDesc;
  auto dataset = std::make_unique<db::testing::TMemoryDataSet>(std::vector<DSFLDDesc>{
      FieldDesc("I64", e::kFldInt64), FieldDesc("U64", e::kFldUInt64), FieldDesc("I32", e::kFldInt32),
      FieldDesc("F", e::kFldFloat), FieldDesc("S", e::kFldSingle), FieldDesc("B", e::kFldBcd, 18, 4)});
  const int row = dataset->AddRow();
  dataset->PutValue<int64_t>(row, 1, INT64_MIN);
  dataset->PutValue<uint64_t>(row, 2, UINT64_MAX);
  dataset->PutValue<int32_t>(row, 3, INT32_MIN);
  dataset->PutValue<double>(row, 4, -1.23456789012345e-300);
  dataset->PutValue<float>(row, 5, -1.234567e-38f);
  const uint8_t bcd[11] = {18, 0x84, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
  dataset->Put(row, 6, bcd);
  Rig rig(std::move(dataset), QSize(1600, 200));
  TzkDBGrid& grid = rig.grid;
  // This test uses no GridHintTest fixture, so it resets the shared last cell itself.
  TzkCellHint::SetLastCell({});

  const int data_row = grid.TitleOffset();
  for (int i = 0; i < grid.Columns().Count(); ++i) {
    const vcl::TColumn* column = grid.Columns()[i];
    const QString text = column->Field()->DisplayText();
    SCOPED_TRACE(text.toStdString());
    const QRect cell = grid.CellRect(i + grid.IndicatorOffset(), data_row);
    // Measured twice: the plain text width against the cell less its margins, and then the grid's
    // own fit test. If the two disagree, the margins and the hint logic have drifted apart.
    EXPECT_LE(QFontMetrics(column->Font().font).horizontalAdvance(text), cell.width() - grid.CellTextMargins());
    EXPECT_FALSE(CellTextNeedsHint(column->Font().font, text, cell.size(), column->Alignment()));
  }

  vcl::TColumn* i64 = grid.Columns()[0];
  // Half of a width that just held the 20 characters of the smallest 64-bit number cannot hold
  // them on one line, and the number has no blank to wrap at, so the hint must appear with the
  // full text.
  i64->SetWidth(i64->Width() / 2);
  rig.Mouse(QEvent::MouseMove, rig.At(grid.IndicatorOffset(), data_row), Qt::NoButton);
  ASSERT_TRUE(grid.CellHintWindow()->Active());
  EXPECT_EQ(grid.CellHintWindow()->text(), "-9223372036854775808");
}

}  // namespace
}  // namespace tabulon::viewer
