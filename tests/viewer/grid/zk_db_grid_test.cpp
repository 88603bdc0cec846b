// TzkDBGrid over the in-memory dataset: initial values and clamping, row
// and title heights from the font, row sizing by mouse, column widths and
// auto-size, frozen columns, the key guards and the delete confirmation,
// Enter as Tab, multi-select helpers and the popup's default item.
#include "viewer/grid/zk_db_grid.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/db_table_saver.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include "platform/db/field.h"
#include "platform/vcl/color_shades.h"
#include "services/gui/confirm_form.h"
#include "services/gui/modal_responder.h"
#include "services/gui/show_hint.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "viewer/grid/grid_sizing.h"
#include "viewer/grid/zk_book_mark.h"
#include "viewer/grid/zk_columns.h"
#include "viewer/grid/zk_finder.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

using Rig = testing::GridRig<TzkDBGrid>;
using db::TDataSetState;
using vcl::TCustomGrid;

// Columns that are not showing are skipped because they take no room. Grid lines and the indicator
// are left out as well, so callers subtract both from the viewport width before comparing.
int SumOfVisibleWidths(TzkDBGrid& grid) {
  int sum = 0;
  for (int i = 0; i < grid.Columns().Count(); ++i) {
    if (grid.Columns()[i]->Showing()) sum += grid.Columns()[i]->Width();
  }
  return sum;
}

// The grid stands alone here, with no rig and no dataset, so these values come from construction
// and not from opening a table.
TEST(ZkDBGrid, StartsWithTheDocumentedValues) {
  TzkDBGrid grid;
  EXPECT_FALSE(grid.OnGetCellParams);
  EXPECT_TRUE(grid.SaverEnabled());
  EXPECT_TRUE(grid.SaverAutoPopup());
  EXPECT_FALSE(grid.SaverWidthOnly());
  EXPECT_TRUE(grid.TableSaverAutoPopup());
  EXPECT_TRUE(grid.FinderAutoPopup());
  EXPECT_TRUE(grid.BookMarkAutoPopup());
  EXPECT_FALSE(grid.SaverCannotAddColumns());
  EXPECT_EQ(grid.MaxColumnWidth(), 1000);
  EXPECT_EQ(grid.FixedCols(), 0);
  EXPECT_EQ(grid.StrippedRows(), 0);
  EXPECT_EQ(grid.StrippedRowShadowLumi(), 10);
  EXPECT_EQ(grid.FullRowSelectionColor(), vcl::clNone);
  EXPECT_EQ(grid.CellHeights(), 100);
  EXPECT_EQ(grid.TitleMinHeight(), 100);
  EXPECT_FALSE(grid.Enter2Tab());
  EXPECT_EQ(grid.Lines3dV(), Lines3dTYPE::c3dNONE);
  EXPECT_EQ(grid.Lines3dH(), Lines3dTYPE::c3dNONE);
  EXPECT_TRUE(grid.HintCells());
  EXPECT_EQ(grid.CellLayout(), vcl::TTextLayout::tlCenter);
  EXPECT_EQ(grid.TitleLayout(), vcl::TTextLayout::tlCenter);
  EXPECT_EQ(grid.GridLineWidth(), 1);
  EXPECT_TRUE(grid.RowSizing());
  EXPECT_TRUE(grid.ColSizing());
  EXPECT_TRUE(grid.ColMoving());
  EXPECT_FALSE(grid.AutoSizeColumns());
  EXPECT_EQ(grid.HintInterval(), 5000);
  EXPECT_EQ(grid.DrawingStyle(), vcl::TGridDrawingStyle::gdsGradient);
  EXPECT_FALSE(grid.FullRefresh());
  EXPECT_TRUE(grid.CanInsert());
  EXPECT_TRUE(grid.CanDelete());
  EXPECT_TRUE(grid.CheckTitle());
  EXPECT_TRUE(grid.LinesV());
  EXPECT_TRUE(grid.LinesH());
  EXPECT_EQ(grid.ColorLine(), vcl::clBtnFace);
  EXPECT_EQ(grid.ColorFixedLine(), vcl::clBtnShadow);
  EXPECT_FALSE(grid.IsDottedLine());
  EXPECT_EQ(grid.ThisDefaultColor(), grid.Color());
  EXPECT_EQ(grid.HighlightColor(), vcl::clBtnFace);
  EXPECT_EQ(grid.HighlightTextColor(), vcl::clNone);
  // Both gradient ends are derived from the highlight colour by GetShadowColor, so they are
  // compared with the same calculation and not with fixed colours.
  EXPECT_EQ(grid.GradientHighlightStartColor(), vcl::GetShadowColor(vcl::clHighlight, 75));
  EXPECT_EQ(grid.GradientHighlightEndColor(), vcl::GetShadowColor(vcl::clHighlight, 20));
  // The helpers exist from construction and point back to their grid. Each ASSERT guards the
  // dereference on the line after it.
  ASSERT_NE(grid.Saver(), nullptr);
  EXPECT_EQ(grid.Saver()->ThisGrid(), &grid);
  ASSERT_NE(grid.Finder(), nullptr);
  EXPECT_EQ(grid.Finder()->ThisGrid(), &grid);
  ASSERT_NE(grid.zkBookMark(), nullptr);
  EXPECT_EQ(grid.zkBookMark()->ThisGrid(), &grid);
  ASSERT_NE(grid.TableSaver(), nullptr);
  EXPECT_EQ(grid.TableSaver()->ThisGrid(), &grid);
  EXPECT_TRUE(grid.TableSaverAutoPopup());
  EXPECT_EQ(grid.DefaultRowHeight(), grid.GetSTDdefaultRowHeight());
  // Columns() is used through a reference here, and the dynamic_cast checks the object behind it:
  // the grid must have made its own collection class.
  EXPECT_NE(dynamic_cast<TzkDBGridColumns*>(&grid.Columns()), nullptr);
}

// One grid goes through the whole table, so each setter starts from what the earlier cases left.
// Member pointers let a single loop drive setters and getters of different properties.
TEST(ZkDBGrid, OutOfRangeValuesAreClamped) {
  TzkDBGrid grid;
  struct Case {
    const char* what;
    void (TzkDBGrid::*set)(int);
    int (TzkDBGrid::*get)() const;
    int value, expected;
  };
  // The clamp for StrippedRows depends on the value: 1 is raised to 2, -5 falls back to 0 and 3 is
  // kept. The percentages and MaxColumnWidth have a floor of 1, FixedCols a floor of 0.
  const std::vector<Case> cases = {
      {"StrippedRows 1", &TzkDBGrid::SetStrippedRows, &TzkDBGrid::StrippedRows, 1, 2},
      {"StrippedRows -5", &TzkDBGrid::SetStrippedRows, &TzkDBGrid::StrippedRows, -5, 0},
      {"StrippedRows 3", &TzkDBGrid::SetStrippedRows, &TzkDBGrid::StrippedRows, 3, 3},
      {"CellHeights 0", &TzkDBGrid::SetCellHeights, &TzkDBGrid::CellHeights, 0, 1},
      {"CellHeights -3", &TzkDBGrid::SetCellHeights, &TzkDBGrid::CellHeights, -3, 1},
      {"TitleMinHeight 0", &TzkDBGrid::SetTitleMinHeight, &TzkDBGrid::TitleMinHeight, 0, 1},
      {"FixedCols -2", &TzkDBGrid::SetFixedCols, &TzkDBGrid::FixedCols, -2, 0},
      {"MaxColumnWidth 0", &TzkDBGrid::SetMaxColumnWidth, &TzkDBGrid::MaxColumnWidth, 0, 1},
  };
  for (const Case& c : cases) {
    (grid.*c.set)(c.value);
    EXPECT_EQ((grid.*c.get)(), c.expected) << c.what;
  }
  // CellHeights was left at 1 percent by the cases above. One percent of a 20 pixel row would be
  // 0.2 pixels, so the height needs its own floor.
  EXPECT_GE(grid.DefaultRowHeight(), 1) << "a row never gets 0 pixels";
}

TEST(ZkDBGrid, RowHeightsArePercentsOfTheStandardHeight) {
  Rig rig(50);
  TzkDBGrid& grid = rig.grid;
  const int text = QFontMetrics(grid.font()).height();
  // The standard height is the font height plus 3, plus 1 while the horizontal lines are on. A 16
  // pixel font gives 20, and 19 once LinesH is off.
  EXPECT_EQ(grid.GetSTDdefaultRowHeight(), text + 3 + 1);
  grid.SetLinesH(false);
  EXPECT_EQ(grid.GetSTDdefaultRowHeight(), text + 3);
  grid.SetLinesH(true);
  // Read again after LinesH is back on, because the standard height changes with that option.
  const int standard = grid.GetSTDdefaultRowHeight();
  // The values go up, down and back to 100 on one grid, which shows that a percentage is taken of
  // the standard height and not of the height before it: with a standard of 20, 75 after 150 must
  // give 15, not 22.
  for (const int percent : {150, 75, 50, 100}) {
    grid.SetCellHeights(percent);
    EXPECT_EQ(grid.DefaultRowHeight(), RowHeightFromPercent(standard, percent)) << percent;
    // Row 0 is the title and has its own height rule, so the loop starts at 1.
    for (int row = 1; row < grid.RowCount(); ++row) ASSERT_EQ(grid.RowHeights(row), grid.DefaultRowHeight());
  }
}

TEST(ZkDBGrid, SizingARowByMouseSetsCellHeightsForEveryRow) {
  Rig rig(50);
  TzkDBGrid& grid = rig.grid;
  const int standard = grid.GetSTDdefaultRowHeight();
  // The rectangle is taken before the drag, since the drag changes it. The edge is y plus height
  // because QRect::bottom() would be one pixel less.
  const QRect row = grid.CellRect(0, 2);
  const int edge = row.y() + row.height();
  // The lower edge is dropped two standard heights below the row's top. With a standard of 20 and
  // the top at 40, the edge moves from 60 to 80, so the row is 40 pixels high and CellHeights
  // becomes 200.
  rig.Drag(QPoint(5, edge), QPoint(5, row.y() + 2 * standard));
  EXPECT_EQ(grid.CellHeights(), 200);
  EXPECT_EQ(grid.DefaultRowHeight(), 2 * standard);
  for (int r = 1; r < grid.RowCount(); ++r) EXPECT_EQ(grid.RowHeights(r), 2 * standard) << r;
  // The taller rows must also shrink the link's record buffer. RowCount includes the title, hence
  // the minus one.
  EXPECT_EQ(grid.DataLink()->BufferCount(), grid.RowCount() - 1) << "fewer rows fit";
}

TEST(ZkDBGrid, TheTitleIsAtLeastTitleMinHeightAndFitsItsCaptions) {
  Rig rig(5);
  TzkDBGrid& grid = rig.grid;
  const int standard = grid.GetSTDdefaultRowHeight();
  EXPECT_EQ(grid.RowHeights(0), standard);
  grid.SetTitleMinHeight(250);
  EXPECT_EQ(grid.RowHeights(0), RowHeightFromPercent(standard, 250));
  // The minimum goes back to 100 so that the growth checked below can come from the caption alone.
  grid.SetTitleMinHeight(100);
  vcl::TColumn* name = grid.Columns()[1];
  // A width of 60 pixels forces the four-word caption to wrap. The check asks for at least three
  // text lines, as the exact breaks depend on the font.
  name->SetWidth(60);
  name->Title().SetCaption("Фамилия имя отчество заказчика");
  EXPECT_GE(grid.RowHeights(0), 3 * QFontMetrics(grid.TitleFont().font).height()) << "the caption wraps";
}

TEST(ZkDBGrid, ColumnsStayWithinMaxColumnWidthAndAutoSizeFillsTheClient) {
  Rig rig(5, QSize(900, 300));
  TzkDBGrid& grid = rig.grid;
  // A width of 700 is below the initial limit of 1000 and is kept. Lowering the limit afterwards
  // must also shrink a column that is already wider, not just restrict later changes.
  grid.Columns()[1]->SetWidth(700);
  EXPECT_EQ(grid.Columns()[1]->Width(), 700);
  grid.SetMaxColumnWidth(300);
  EXPECT_EQ(grid.Columns()[1]->Width(), 300);

  grid.SetAutoSizeColumns(true);
  // The columns may share what is left after the indicator and one grid line for each grid column.
  // The sum must match exactly: one pixel more would bring back scrolling, one less would leave a
  // gap.
  const int room = grid.viewport()->width() - vcl::TDBGrid::kIndicatorWidth - grid.ColCount() * grid.GridLineWidth();
  EXPECT_EQ(SumOfVisibleWidths(grid), room);
  EXPECT_EQ(grid.horizontalScrollBar()->maximum(), grid.horizontalScrollBar()->minimum()) << "nothing to scroll";
  grid.resize(700, 300);
  // Pending events are handled first, so that the viewport has its new width when it is measured
  // below.
  QApplication::processEvents();
  const int narrower = grid.viewport()->width() - vcl::TDBGrid::kIndicatorWidth - grid.ColCount();
  EXPECT_EQ(SumOfVisibleWidths(grid), narrower) << "a resize fits them again";
}

TEST(ZkDBGrid, FrozenColumnsKeepTheCursorToTheirRight) {
  Rig rig(20);
  TzkDBGrid& grid = rig.grid;
  grid.SetFixedCols(2);
  EXPECT_EQ(grid.FixedCols(), 2);
  // The qualified call reaches the base class count, which includes the indicator column. The
  // grid's own FixedCols counts data columns only, so 2 there is 3 here.
  EXPECT_EQ(grid.TCustomGrid::FixedCols(), 3) << "the indicator and two frozen columns";
  EXPECT_FALSE(grid.TabStops(1));
  EXPECT_FALSE(grid.TabStops(2));
  EXPECT_EQ(grid.CalcLeftColumn(), 3);
  EXPECT_EQ(grid.Col(), 3) << "the current column left the frozen area";

  // SelectedIndex counts data columns from 0, while Col also counts the indicator. Asking for
  // index 0 with two frozen columns ends at index 2, which is Col 3.
  grid.SetSelectedIndex(0);
  EXPECT_EQ(grid.SelectedIndex(), 2) << "never below FixedCols";
  // Two steps to the right give Home a distance to travel. Without them the check would pass even
  // if the key did nothing. The same holds for Ctrl+Left below.
  rig.Key(Qt::Key_Right);
  rig.Key(Qt::Key_Right);
  rig.Key(Qt::Key_Home);
  EXPECT_EQ(grid.Col(), 3) << "Home: the third data column";
  rig.Key(Qt::Key_Left);
  EXPECT_EQ(grid.Col(), 3) << "Left there does nothing";
  rig.Key(Qt::Key_Right);
  rig.Key(Qt::Key_Right);
  rig.Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(grid.Col(), 3);

  // Grid column 1 is frozen and row 4 shows record 4. The click has to move the record but must
  // leave the current column where it was.
  rig.Click(rig.At(1, 4));
  EXPECT_EQ(rig.dataset->RecNo(), 4) << "a click in a frozen column selects its row";
  EXPECT_EQ(grid.Col(), 3);
  // Without the indicator the grid columns move down by one: the fixed count drops from 3 to 2 and
  // column 0 is now the first data column. Col is read afresh for the same reason.
  grid.SetOptions(grid.Options() & ~vcl::dgIndicator);
  EXPECT_EQ(grid.TCustomGrid::FixedCols(), 2);
  const int col = grid.Col();
  rig.Click(rig.At(0, 2));
  EXPECT_EQ(rig.dataset->RecNo(), 2) << "without the indicator too";
  EXPECT_EQ(grid.Col(), col);
}

TEST(ZkDBGrid, FrozenColumnsAreRememberedWhileClosed) {
  Rig rig(5);
  // While the dataset is closed the count is only remembered. Opening applies it together with the
  // indicator, which makes 3 into 4.
  rig.dataset->Close();
  rig.grid.SetFixedCols(3);
  EXPECT_EQ(rig.grid.FixedCols(), 3);
  rig.dataset->Open();
  EXPECT_EQ(rig.grid.TCustomGrid::FixedCols(), 4);
  // A count beyond the columns is cut to ColCount - 1 in the base grid, so the cursor still has a
  // column to stand in.
  rig.grid.SetFixedCols(50);
  EXPECT_EQ(rig.grid.TCustomGrid::FixedCols(), rig.grid.ColCount() - 1) << "the last column stays free";
}

TEST(ZkDBGrid, WithoutCanInsertNoRowIsAddedByKey) {
  Rig rig(5);
  rig.grid.SetCanInsert(false);
  rig.Key(Qt::Key_Insert);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse);
  // Ctrl+End goes to the last record, where Down would otherwise append a row and take the dataset
  // out of dsBrowse.
  rig.Key(Qt::Key_End, Qt::ControlModifier);
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse);
  // Here the last record is reached by the Down key itself, from 4 to 5, and the second Down then
  // tries to go past it.
  rig.dataset->SetRecNo(4);
  rig.Key(Qt::Key_Down);
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse) << "reaching the last record by Down, then Down again";
  EXPECT_EQ(rig.dataset->RecNo(), 5);
  EXPECT_EQ(rig.dataset->RecordCount(), 5);
}

TEST(ZkDBGrid, DeleteDoesNothingWhenItMayNot) {
  int questions = 0;
  // The responder only counts dialogs. No case may get as far as a question, which is checked once
  // after the loop.
  services::ScopedModalResponder responder([&](QDialog&) { ++questions; });
  struct Case {
    const char* what;
    bool can_delete, read_only, dataset_read_only;
  };
  // Each case sets a single obstacle and leaves the other two out of the way, so it shows that
  // this obstacle is enough by itself.
  for (const Case& c : std::vector<Case>{{"CanDelete off", false, false, false},
                                         {"read-only grid", true, true, false},
                                         {"read-only dataset", true, false, true}}) {
    Rig rig(5);
    int keys_seen = 0;
    // The comparison adds 1 for each Delete that reaches the handler. Two keys must give 2 even
    // though the deletion is refused; a handler called twice per key would give 4.
    rig.grid.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) { keys_seen += key == Qt::Key_Delete; };
    rig.grid.SetCanDelete(c.can_delete);
    rig.grid.SetReadOnly(c.read_only);
    rig.dataset->read_only = c.dataset_read_only;
    rig.Key(Qt::Key_Delete);
    rig.Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rig.dataset->RecordCount(), 5) << c.what;
    EXPECT_EQ(keys_seen, 2) << c.what << ": the handler is called once per key";
  }
  EXPECT_EQ(questions, 0);
}

TEST(ZkDBGrid, DeleteAsksTheQuestionAndDeletesOnOk) {
  Rig rig(6);
  rig.grid.SetOptions(rig.grid.Options() | vcl::dgMultiSelect);
  QStringList asked;
  bool answer_ok = false;
  // The responder captures answer_ok by reference, so this one object declines the first question
  // and accepts the second. The cast to a reference throws if some other dialog appears.
  services::ScopedModalResponder responder([&](QDialog& d) {
    auto& form = dynamic_cast<services::TConfirmForm1&>(d);
    asked.append(form.LabelText()->text());
    (answer_ok ? form.BtnOk() : form.BtnNo())->click();
  });
  rig.Key(Qt::Key_Delete);
  EXPECT_EQ(rig.dataset->RecordCount(), 6) << "not confirmed";
  // Rows are counted from TitleOffset so that the clicks land on data rows. Ctrl+click gathers two
  // of them, which changes the question to its plural form.
  const int top = rig.grid.TitleOffset();
  rig.Click(rig.At(1, top + 1), Qt::ControlModifier);
  rig.Click(rig.At(1, top + 2), Qt::ControlModifier);
  answer_ok = true;
  rig.Key(Qt::Key_Delete);
  EXPECT_EQ(asked, (QStringList{"Вы хотите удалить запись?", "Вы хотите удалить выделенные записи?"}));
  EXPECT_EQ(rig.dataset->RecordCount(), 4) << "both selected rows";

  // With the option off, Delete acts at once on the current record: 4 becomes 3 and the list of
  // questions stays at two.
  rig.grid.SetOptions(rig.grid.Options() & ~vcl::dgConfirmDelete);
  rig.Key(Qt::Key_Delete);
  EXPECT_EQ(rig.dataset->RecordCount(), 3) << "no question without the confirmation option";
  EXPECT_EQ(asked.size(), 2);
}

TEST(ZkDBGrid, DeleteInTheEditorEditsTheTextUnlessCtrlIsHeld) {
  Rig rig(5);
  // The responder agrees to everything, so if plain Delete reached the record instead of the text,
  // the record count would drop and show it.
  services::ScopedModalResponder responder(
      [](QDialog& d) { dynamic_cast<services::TConfirmForm1&>(d).BtnOk()->click(); });
  rig.grid.SetSelectedIndex(1);
  rig.Key(Qt::Key_F2);
  // With the cursor in front, Delete takes the first letter, and "Name 1" becomes "ame 1".
  rig.grid.InplaceEditor()->setCursorPosition(0);
  rig.Key(Qt::Key_Delete);
  EXPECT_EQ(rig.grid.InplaceEditor()->text(), "ame 1");
  EXPECT_EQ(rig.dataset->RecordCount(), 5);
  rig.Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(rig.dataset->RecordCount(), 4);
}

TEST(ZkDBGrid, EnterActsAsTabWhenAsked) {
  Rig rig(5);
  rig.Key(Qt::Key_Return);
  EXPECT_TRUE(rig.grid.EditorMode()) << "Enter opens the editor";
  // The editor is closed before the option changes, so the next Enter starts from the same state
  // as the first one.
  rig.Key(Qt::Key_Escape);
  rig.grid.SetEnter2Tab(true);
  const int col = rig.grid.Col();
  rig.Key(Qt::Key_Return);
  EXPECT_EQ(rig.grid.Col(), col + 1);
  EXPECT_FALSE(rig.grid.EditorMode());
}

TEST(ZkDBGrid, ACellThatCannotBePaintedRaisesOneAlertAndTheGridGoesOn) {
  Rig rig(5);
  QList<services::HintRequest> alerts;
  const services::HintSink previous = services::SetHintSink([&](const services::HintRequest& r) {
    alerts.append(r);
    return true;
  });
  // Only record 2 fails. The other cells still get a text, so the single alert can be tied to one
  // cell.
  rig.Field("NAME").OnGetText = [](db::TField& field, QString& text, bool) {
    if (field.DataSet()->RecNo() == 2) throw db::EDatabaseError("Нет текста");
    text = "ok";
  };
  // repaint() paints before it returns, so the alert is already in the list on the next line.
  rig.grid.viewport()->repaint();
  ASSERT_EQ(alerts.size(), 1) << "one failing cell";
  EXPECT_EQ(alerts[0].message, "Нет текста");
  EXPECT_EQ(alerts[0].header, "Ошибка при отрисовке таблицы");
  EXPECT_EQ(alerts[0].seconds, 5);
  EXPECT_EQ(alerts[0].kind, services::TMsgDlgType::mtError);
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->RecNo(), 2);
  // The sink refers to the local list, so the previous sink is put back before the list goes out
  // of scope.
  services::SetHintSink(previous);
}

TEST(ZkDBGrid, SelectAllUnselectAllAndGotoSelection) {
  Rig rig(7);
  rig.grid.SelectAll();
  EXPECT_EQ(rig.grid.SelectedRows().Count(), 0) << "only with multi-select";
  rig.grid.SetOptions(rig.grid.Options() | vcl::dgMultiSelect);
  // Selecting all has to walk the table, so the cursor is placed away from both ends to show that
  // it comes back.
  rig.dataset->SetRecNo(3);
  rig.grid.SelectAll();
  EXPECT_EQ(rig.grid.SelectedRows().Count(), 7);
  EXPECT_EQ(rig.dataset->RecNo(), 3) << "back at the remembered record";
  // The index counts from 0: 5 is the sixth selected row, record 6. With seven rows selected, 6 is
  // the last valid index and 7 leaves the cursor alone.
  rig.grid.GotoSelection(5);
  EXPECT_EQ(rig.dataset->RecNo(), 6);
  rig.grid.GotoSelection(7);
  EXPECT_EQ(rig.dataset->RecNo(), 6) << "out of range: nothing";
  rig.grid.UnselectAll();
  EXPECT_EQ(rig.grid.SelectedRows().Count(), 0);
}

TEST(ZkDBGrid, ADoubleClickTriggersThePopupsDefaultItem) {
  Rig rig(5);
  QMenu menu;
  int triggered = 0;
  QAction* item = menu.addAction("Открыть");
  QObject::connect(item, &QAction::triggered, [&] { ++triggered; });
  rig.grid.SetPopupMenu(&menu);
  const QPoint cell = rig.At(1, 2);
  rig.Mouse(QEvent::MouseButtonDblClick, cell, Qt::LeftButton);
  EXPECT_EQ(triggered, 0) << "no default item";
  menu.setDefaultAction(item);
  rig.Mouse(QEvent::MouseButtonDblClick, cell, Qt::LeftButton);
  EXPECT_EQ(triggered, 1);
  item->setEnabled(false);
  rig.grid.ClickDefaultPopup();
  EXPECT_EQ(triggered, 1) << "a disabled default item is not clicked";
  // The item is enabled again so that the handler alone can explain why it is not triggered. Even
  // an empty handler counts as taking the click.
  item->setEnabled(true);
  rig.grid.OnDblClick = [] {};
  rig.Mouse(QEvent::MouseButtonDblClick, cell, Qt::LeftButton);
  EXPECT_EQ(triggered, 1) << "the owner's handler takes the double click";
}

}  // namespace
}  // namespace tabulon::viewer
