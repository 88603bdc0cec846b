// Cell hints: the fit test for one-line and word-wrapped text, and the
// grid's hint window: shown once per cell, at the cell, hidden by its
// timer, never for text that fits.
#include "viewer/grid/cell_hint.h"

#include <QFontMetrics>

#include "platform/vcl/hint_window.h"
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
  const int wrap_width = fm.horizontalAdvance("Name") + 8;  // "Name" and "1" on two lines
  EXPECT_FALSE(
      CellTextNeedsHint(font, text, QSize(fm.horizontalAdvance(text) + 5, line), vcl::TAlignment::taLeftJustify));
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
    TzkCellHint::SetLastCell({});
    name_ = rig_.grid.Columns()[1];
    name_->SetWidth(QFontMetrics(name_->Font().font).horizontalAdvance("Name") + 8);
  }
  void MoveTo(QPoint pos) { rig_.Mouse(QEvent::MouseMove, pos, Qt::NoButton); }
  QPoint NameCell(int data_row) { return rig_.At(2, rig_.grid.TitleOffset() + data_row); }
  vcl::THintWindow* Hint() { return rig_.grid.CellHintWindow(); }

  Rig rig_;
  vcl::TColumn* name_;
};

TEST_F(GridHintTest, AHintShowsTheWholeTextOncePerCellAtTheCell) {
  MoveTo(NameCell(0));
  ASSERT_TRUE(Hint()->Active());
  EXPECT_EQ(Hint()->text(), "Name 1");
  const QRect cell = rig_.grid.CellRect(2, rig_.grid.TitleOffset());
  EXPECT_EQ(Hint()->geometry().topLeft(), rig_.grid.viewport()->mapToGlobal(cell.topLeft()));
  EXPECT_GE(Hint()->width(), QFontMetrics(Hint()->font()).horizontalAdvance("Name 1"));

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
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Hint()->Active(); }, 2000));
}

TEST_F(GridHintTest, NoHintForTextThatFitsWrappedInATallRowOrWithHintsOff) {
  rig_.grid.SetCellHeights(400);
  MoveTo(NameCell(0));
  EXPECT_FALSE(Hint()->Active());
  rig_.grid.SetCellHeights(100);
  rig_.grid.SetHintCells(false);
  MoveTo(NameCell(1));
  EXPECT_FALSE(Hint()->Active());
}

}  // namespace
}  // namespace tabulon::viewer
