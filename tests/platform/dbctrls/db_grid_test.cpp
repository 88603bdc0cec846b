// The platform data grid over the in-memory dataset: columns from the
// fields, the record window of the rows in view, dataset movement by key,
// mouse and scroll bar, in-place editing, title clicks, sizing and moving
// by mouse, multi-select, and painting that reads only the rows in view.
#include "platform/dbctrls/db_grid.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QWheelEvent>

#include "tabulon/engine/type_words.h"
#include "platform/db/field.h"
#include "platform/grids/inplace_edit.h"
#include "platform/vcl/exception_handler.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

using Rig = testing::GridRig<TDBGrid>;
using db::TDataSetState;

// Grid column of a field's column (the indicator comes first).
int ColOf(const TDBGrid& grid, const char* field) {
  // Grid columns are counted from the indicator, entries of Columns() from the first data column.
  // With the indicator shown, NAME at index 1 is grid column 2. A field without a column gives -1,
  // which is no valid grid column.
  for (int i = 0; i < grid.Columns().Count(); ++i) {
    if (grid.Columns()[i]->FieldName() == QLatin1String(field)) return i + grid.IndicatorOffset();
  }
  return -1;
}

TEST(DBGrid, DefaultColumnsFollowTheFields) {
  Rig rig(5);
  const TDBGridColumns& columns = rig.grid.Columns();
  ASSERT_EQ(columns.Count(), 8);
  EXPECT_EQ(columns.State(), TDBGridColumnsState::csDefault);
  EXPECT_EQ(rig.grid.ColCount(), 9) << "the indicator and one grid column per column";
  const TColumn* name = columns[1];
  EXPECT_EQ(name->Title().Caption(), "NAME");
  EXPECT_EQ(name->Alignment(), TAlignment::taLeftJustify);
  EXPECT_EQ(columns[0]->Alignment(), TAlignment::taRightJustify) << "ID is a number";
  // A default width is the field's display width in digits of the grid's font plus 4 pixels: 10
  // characters at 7 pixels a digit would give 74.
  const int digit = QFontMetrics(rig.grid.font()).horizontalAdvance(u'0');
  EXPECT_EQ(name->Width(), rig.Field("NAME").DisplayWidth() * digit + 4);
  EXPECT_EQ(rig.grid.ColWidths(ColOf(rig.grid, "NAME")), name->Width());

  rig.Field("NAME").SetDisplayLabel("Имя");
  EXPECT_EQ(name->Title().Caption(), "Имя") << "the caption follows the field";
  rig.Field("NOTE").SetVisible(false);
  // The column is still found by its field name; a negative width is what hides it, so the indexes
  // of the other columns do not shift.
  EXPECT_LT(rig.grid.ColWidths(ColOf(rig.grid, "NOTE")), 0) << "an invisible field's column is hidden";

  rig.dataset->Close();
  EXPECT_EQ(columns.Count(), 0) << "default columns go with the fields";
  rig.dataset->Open();
  EXPECT_EQ(columns.Count(), 8);
}

// An engine type the framework has no field class for: its def has no
// field, yet its column stays in place with its title and shows nothing.
TEST(DBGrid, AFieldOfATypeWithoutFieldClassKeepsATitledColumn) {
  auto dataset = std::make_unique<db::testing::TMemoryDataSet>(std::vector<DSFLDDesc>{
      db::testing::FieldDesc("ID", engine::kFldInt32), db::testing::FieldDesc("STRANGE_VALUES", engine::kFldUnknown),
      db::testing::FieldDesc("NAME", engine::kFldZString, 10)});
  // Field numbers start at 1 and count the strange field too, so NAME is number 3 although it is
  // the second of the two field objects.
  const int row = dataset->AddRow();
  dataset->PutValue<int32_t>(row, 1, 7);
  dataset->PutString(row, 3, "seven");
  Rig rig(std::move(dataset));
  TDBGrid& grid = rig.grid;
  ASSERT_EQ(rig.dataset->Fields().Count(), 2) << "no field for the strange type";

  const TDBGridColumns& columns = grid.Columns();
  ASSERT_EQ(columns.Count(), 3);
  EXPECT_EQ(columns[0]->Field(), &rig.dataset->FieldByName("ID"));
  const TColumn* strange = columns[1];
  EXPECT_EQ(strange->Field(), nullptr);
  EXPECT_EQ(strange->Title().Caption(), "STRANGE_VALUES");
  // There is no field to take a display width from, so the title's text and the cell margins set
  // the lower bound.
  EXPECT_GE(strange->Width(),
            QFontMetrics(strange->Title().Font().font).horizontalAdvance("STRANGE_VALUES") + grid.CellTextMargins())
      << "the title fits";
  EXPECT_EQ(columns[2]->Field(), &rig.dataset->FieldByName("NAME"));
  EXPECT_EQ(grid.ColCount(), 4);

  // A layout notice keeps the columns as they are.
  const int id = strange->ID();
  rig.dataset->FieldByName("NAME").SetDisplayLabel("Name");
  ASSERT_EQ(columns.Count(), 3);
  EXPECT_EQ(columns[1]->ID(), id);
  EXPECT_EQ(columns[2]->Title().Caption(), "Name");
}

TEST(DBGrid, CustomizedColumnsStayAndFindTheirFieldByName) {
  Rig rig(5);
  TDBGridColumns& columns = rig.grid.Columns();
  // The default columns have to go first, or the two added ones would stand behind eight others.
  // GONE names no field of the dataset: its column stays, without a field and with the name as its
  // caption.
  rig.dataset->Close();
  columns.Add()->SetFieldName("PRICE");
  columns.Add()->SetFieldName("GONE");
  EXPECT_EQ(columns.State(), TDBGridColumnsState::csCustomized);
  rig.dataset->Open();
  ASSERT_EQ(columns.Count(), 2);
  EXPECT_EQ(columns[0]->Field(), &rig.Field("PRICE"));
  EXPECT_EQ(columns[1]->Field(), nullptr);
  EXPECT_EQ(columns[1]->Title().Caption(), "GONE");
  EXPECT_NE(columns[0]->ID(), columns[1]->ID());
}

TEST(DBGrid, TheRecordWindowHoldsTheRowsInView) {
  Rig rig(1000);
  // A row takes its height and one grid line. The division drops a row that is only partly in
  // view: a viewport of 200 pixels with a title and rows of 21 each leaves 179, which is 8 whole
  // rows. RowCount then adds the title row.
  const int per_row = rig.grid.DefaultRowHeight() + rig.grid.GridLineWidth();
  const int title = rig.grid.RowHeights(0) + rig.grid.GridLineWidth();
  const int rows = (rig.grid.viewport()->height() - title) / per_row;
  EXPECT_EQ(rig.grid.DataLink()->BufferCount(), rows);
  EXPECT_EQ(rig.grid.RowCount(), rows + 1);
  rig.grid.resize(640, 600);
  // Lets pending resize work finish before the buffer and the viewport's height are compared
  // again.
  QApplication::processEvents();
  EXPECT_EQ(rig.grid.DataLink()->BufferCount(), (rig.grid.viewport()->height() - title) / per_row);

  Rig few(3);
  EXPECT_EQ(few.grid.RowCount(), 4) << "no empty rows below the last record";
}

TEST(DBGrid, KeysMoveTheDataset) {
  Rig rig(1000);
  const int page = rig.grid.VisibleDataRows();
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    int rec_no;
  };
  // The steps build on each other, each starting at the record the one before it reached. Page
  // Down goes from 2 to 2 + page and Page Up returns to 2; the last Up finds the first record
  // current and stays there.
  for (const Step& s : std::vector<Step>{{Qt::Key_Down, Qt::NoModifier, 2},
                                         {Qt::Key_PageDown, Qt::NoModifier, 2 + page},
                                         {Qt::Key_PageUp, Qt::NoModifier, 2},
                                         {Qt::Key_End, Qt::ControlModifier, 1000},
                                         {Qt::Key_Up, Qt::NoModifier, 999},
                                         {Qt::Key_Home, Qt::ControlModifier, 1},
                                         {Qt::Key_Up, Qt::NoModifier, 1}}) {
    rig.Key(s.key, s.modifiers);
    EXPECT_EQ(rig.dataset->RecNo(), s.rec_no) << s.key;
    // The grid's row is a place in the record window, not a record number: at record 1000 it is
    // still within the rows in view.
    EXPECT_EQ(rig.grid.Row(), rig.grid.TitleOffset() + rig.grid.DataLink()->ActiveRecord());
  }
}

TEST(DBGrid, TheWheelMovesTheDatasetANotchAtATime) {
  Rig rig(100);
  const auto wheel = [&](int delta) {
    const QPointF pos = rig.At(1, 2);
    QWheelEvent event(pos, rig.grid.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rig.grid.viewport(), &event);
  };
  // Qt reports 120 units for a wheel notch, negative towards the user. So -240 is two records
  // down, from 1 to 3, and the two turns of 60 below have to be added up before they move one
  // record back.
  wheel(-240);
  EXPECT_EQ(rig.dataset->RecNo(), 3);
  wheel(60);
  EXPECT_EQ(rig.dataset->RecNo(), 3) << "half a notch";
  wheel(60);
  EXPECT_EQ(rig.dataset->RecNo(), 2);
}

TEST(DBGrid, TheVerticalScrollBarShowsTheRecordNumber) {
  Rig rig(1000);
  QScrollBar* bar = rig.grid.verticalScrollBar();
  // The bar counts from 0 and the records from 1, so its value is RecNo less one: 999 for record
  // 1000, and 499 for record 500 further down.
  EXPECT_EQ(bar->maximum(), 999);
  rig.Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(bar->value(), 999);
  // Up to here the dataset moved the bar; from here the bar's own actions move the dataset.
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(rig.dataset->RecNo(), 1);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(rig.dataset->RecNo(), 1 + rig.grid.VisibleDataRows());
  bar->setSliderPosition(499);  // dragging the thumb
  EXPECT_EQ(rig.dataset->RecNo(), 500);
  EXPECT_EQ(bar->value(), 499);
}

TEST(DBGrid, AClickMovesTheDatasetByTheRowDifference) {
  Rig rig(100);
  rig.Key(Qt::Key_Down);
  const int name = ColOf(rig.grid, "NAME");
  // Down has made record 2 current, so a click three rows lower gives 5. The later click on the
  // second data row is three rows higher and gives 2 again.
  rig.Click(rig.At(name, rig.grid.Row() + 3));
  EXPECT_EQ(rig.dataset->RecNo(), 5);
  EXPECT_EQ(rig.grid.Col(), name);
  EXPECT_EQ(rig.grid.SelectedField(), &rig.Field("NAME"));
  rig.Click(rig.At(0, rig.grid.TitleOffset() + 1));
  EXPECT_EQ(rig.dataset->RecNo(), 2) << "a click on the indicator selects the row";
  EXPECT_EQ(rig.grid.Col(), name);
}

TEST(DBGrid, ColumnsScrollHorizontallyOneByOne) {
  // The window is too narrow for all eight columns. Seven steps right from grid column 1 end at 8,
  // the last one, and force the grid to scroll.
  Rig rig(10, QSize(260, 200));
  QScrollBar* bar = rig.grid.horizontalScrollBar();
  for (int i = 0; i < 7; ++i) rig.Key(Qt::Key_Right);
  EXPECT_EQ(rig.grid.Col(), 8);
  EXPECT_GT(rig.grid.LeftCol(), 1);
  const QRect current = rig.grid.CellRect(rig.grid.Col(), rig.grid.Row());
  EXPECT_FALSE(current.isEmpty());
  EXPECT_LE(current.right(), rig.grid.viewport()->width()) << "the current column is wholly in view";
  // The horizontal bar counts columns, not pixels.
  EXPECT_EQ(bar->value(), rig.grid.LeftCol());
  rig.Key(Qt::Key_Home);
  EXPECT_EQ(rig.grid.Col(), 1);
  EXPECT_EQ(rig.grid.LeftCol(), 1);
}

TEST(DBGrid, PaintingReadsOnlyTheRowsInView) {
  Rig rig(200000);
  rig.Key(Qt::Key_End, Qt::ControlModifier);
  // Reset after the jump to the end, so that the reads made by moving are not counted. repaint()
  // paints before it returns, and the counter can be checked right after it.
  rig.dataset->reads_at = 0;
  rig.grid.viewport()->repaint();
  EXPECT_GT(rig.dataset->reads_at, 0);
  EXPECT_LE(rig.dataset->reads_at, rig.grid.VisibleDataRows());
}

TEST(DBGrid, APaintingErrorIsShownOnceAfterThePaint) {
  Rig rig(10);
  QStringList errors;
  // The sink refers to the local list, so the previous one has to be back in place before the test
  // returns.
  const ExceptionSink previous = SetExceptionSink([&](const QString& m) { errors.append(m); });
  rig.Field("NAME").OnGetText = [](db::TField&, QString&, bool) { throw std::runtime_error("no text"); };
  rig.grid.viewport()->repaint();
  rig.grid.viewport()->repaint();
  EXPECT_TRUE(errors.isEmpty()) << "not inside the paint";
  QApplication::processEvents();
  // The handler goes before events run again, so that a later paint cannot add a second error to
  // the one expected.
  rig.Field("NAME").OnGetText = nullptr;
  QApplication::processEvents();
  SetExceptionSink(previous);
  EXPECT_EQ(errors, QStringList{"no text"});
}

TEST(DBGrid, DrawingEventsSkipTheBlankRowOfAnEmptyDataset) {
  Rig rig(0);
  QStringList errors;
  const ExceptionSink previous = SetExceptionSink([&](const QString& m) { errors.append(m); });
  int cells = 0;
  rig.grid.OnDrawColumnCell = [&](QPainter&, const QRect&, int, TColumn*, TGridDrawState) { ++cells; };
  rig.grid.viewport()->repaint();
  // Painting errors are reported from the event loop, so events have to run before an empty list
  // proves anything.
  QApplication::processEvents();
  SetExceptionSink(previous);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
  EXPECT_EQ(cells, 0);
}

TEST(DBGrid, EditorWritesThroughTheFieldAndEnterPosts) {
  Rig rig(10);
  rig.grid.SetSelectedIndex(1);  // NAME
  rig.Key(Qt::Key_F2);
  ASSERT_TRUE(rig.grid.EditorMode());
  EXPECT_EQ(rig.grid.InplaceEditor()->text(), "Name 1");
  // Without the selection the typed text would join the old text instead of replacing it.
  rig.grid.InplaceEditor()->selectAll();
  rig.Type("Zed");
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsEdit);
  rig.Key(Qt::Key_Return);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(rig.grid.EditorMode());
  EXPECT_EQ(rig.Field("NAME").AsString(), "Zed");
}

TEST(DBGrid, TypingStartsEditingAndEscapeCancels) {
  Rig rig(10);
  rig.grid.SetSelectedIndex(1);
  rig.Type("Q");
  ASSERT_TRUE(rig.grid.EditorMode());
  // The key that opens the editor replaces the cell's text, so it holds Q alone. One Escape then
  // drops the edit and closes the editor together.
  EXPECT_EQ(rig.grid.InplaceEditor()->text(), "Q");
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsEdit);
  rig.Key(Qt::Key_Escape);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(rig.grid.EditorMode());
  EXPECT_EQ(rig.Field("NAME").AsString(), "Name 1");
}

TEST(DBGrid, MovingToAnotherRowPostsTheEditorsText) {
  Rig rig(10);
  rig.grid.SetSelectedIndex(1);
  rig.Type("Moved");
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(rig.grid.EditorMode());
  // A field reads the current record, so the grid has to return to the first row before the posted
  // text can be checked.
  rig.Key(Qt::Key_Up);
  EXPECT_EQ(rig.Field("NAME").AsString(), "Moved");
}

TEST(DBGrid, TextThatIsNoValueIsReportedAndTheEditStays) {
  Rig rig(10);
  QStringList errors;
  const ExceptionSink previous = SetExceptionSink([&](const QString& m) { errors.append(m); });
  rig.grid.SetSelectedIndex(0);  // ID, an integer
  rig.Type("x");
  rig.Key(Qt::Key_Return);
  SetExceptionSink(previous);
  // The failed post is reported once and changes nothing else: dataset and editor both stay in
  // editing, so the text can still be corrected.
  EXPECT_EQ(errors.size(), 1) << errors.join(" | ").toStdString();
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsEdit);
  EXPECT_TRUE(rig.grid.EditorMode());
}

TEST(DBGrid, WithAlwaysShowEditorTheEditorFollowsTheCurrentCell) {
  Rig rig(10);
  rig.grid.SetSelectedIndex(1);
  rig.grid.SetOptions(rig.grid.Options() | dgAlwaysShowEditor);
  rig.grid.activateWindow();
  rig.grid.setFocus();
  // The editor comes up with the focus, which the grid gets once its window is active. The wait
  // keeps the next check from running too early.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.grid));
  ASSERT_TRUE(rig.grid.EditorMode()) << "up as the grid takes the focus";
  rig.Key(Qt::Key_Down);
  ASSERT_TRUE(rig.grid.EditorMode());
  EXPECT_EQ(rig.grid.InplaceEditor()->text(), "Name 2");
  EXPECT_EQ(rig.grid.InplaceEditor()->geometry(), rig.grid.CellRect(rig.grid.Col(), rig.grid.Row()));
  // Set while NAME is current, so the move to ID is what takes the editor down.
  rig.Field("ID").SetReadOnly(true);
  rig.grid.SetSelectedIndex(0);
  EXPECT_FALSE(rig.grid.EditorMode()) << "not over a read-only column";
}

TEST(DBGrid, InsertAndDownAtTheEndAddRecordsWithoutStacking) {
  Rig rig(5);
  rig.Key(Qt::Key_Insert);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsInsert);
  rig.Key(Qt::Key_Up);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse) << "an untouched new record goes";
  // The blank record stood before the first one, so dropping it leaves record 1 current.
  EXPECT_EQ(rig.dataset->RecNo(), 1);

  rig.Key(Qt::Key_End, Qt::ControlModifier);
  // Down on the last of five records opens a sixth. The scroll bar counts it at once, with a
  // maximum of 5, and Escape takes it away again.
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsInsert);
  EXPECT_EQ(rig.dataset->RecNo(), 6);
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->RecNo(), 6) << "no second blank record";
  EXPECT_EQ(rig.grid.verticalScrollBar()->maximum(), 5);
  rig.Key(Qt::Key_Escape);
  EXPECT_EQ(rig.dataset->RecordCount(), 5);
}

TEST(DBGrid, AReadOnlyGridNeitherInsertsNorEdits) {
  Rig rig(5);
  rig.grid.SetReadOnly(true);
  rig.grid.SetSelectedIndex(1);
  // Tries the three ways to a new or changed record in turn: Insert, typing into a cell, and Down
  // on the last record.
  rig.Key(Qt::Key_Insert);
  rig.Type("Q");
  rig.Key(Qt::Key_End, Qt::ControlModifier);
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(rig.grid.EditorMode());
  EXPECT_EQ(rig.dataset->RecordCount(), 5);
}

TEST(DBGrid, TitleClicksReportTheirColumnUnlessDragged) {
  Rig rig(5);
  QStringList clicked;
  rig.grid.OnTitleClick = [&](TColumn* column) { clicked.append(column->FieldName()); };
  const int name = ColOf(rig.grid, "NAME");
  rig.Click(rig.At(name, 0));
  EXPECT_EQ(clicked, QStringList{"NAME"});
  rig.Drag(rig.At(name, 0), rig.At(name, 0) + QPoint(0, 3));
  EXPECT_EQ(clicked.size(), 2) << "a press and release within the cell is a click";
  rig.grid.SetOptions(rig.grid.Options() & ~dgTitleClick);
  rig.Click(rig.At(name, 0));
  EXPECT_EQ(clicked.size(), 2);
}

TEST(DBGrid, ColumnsAreSizedAndMovedByMouse) {
  Rig rig(5);
  const int name = ColOf(rig.grid, "NAME");
  const QRect cell = rig.grid.CellRect(name, 0);
  // One pixel past the cell's last one, where the grid takes a drag as sizing. The column's width
  // grows by the distance dragged, here 30.
  const int edge = cell.x() + cell.width();
  rig.Drag(QPoint(edge, cell.center().y()), QPoint(edge + 30, cell.center().y()));
  EXPECT_EQ(rig.grid.Columns()[name - 1]->Width(), cell.width() + 30);
  EXPECT_EQ(rig.grid.ColWidths(name), cell.width() + 30);

  rig.grid.SetGridOptions(rig.grid.GridOptions() | goColMoving);
  // ID goes from grid column 1 to 3, which is index 2 in Columns(), while NAME and PRICE each move
  // one place to the left.
  rig.Drag(rig.At(1, 0), rig.At(3, 0));
  EXPECT_EQ(rig.grid.Columns()[2]->FieldName(), "ID") << "ID moved onto the third column's place";
  EXPECT_EQ(rig.grid.Columns()[0]->FieldName(), "NAME");
}

TEST(DBGrid, MultiSelectMarksRecordsWithCtrlClicksAndDeletesThem) {
  Rig rig(6);
  rig.grid.SetOptions(rig.grid.Options() | dgMultiSelect);
  const int top = rig.grid.TitleOffset();
  // The rows one and three below the first data row show records 2 and 4, so 1, 3, 5 and 6 are
  // left after the deletion.
  rig.Click(rig.At(1, top + 1), Qt::ControlModifier);
  rig.Click(rig.At(1, top + 3), Qt::ControlModifier);
  EXPECT_EQ(rig.grid.SelectedRows().Count(), 2);
  rig.grid.DeleteRecords();
  EXPECT_EQ(rig.dataset->RecordCount(), 4);
  EXPECT_EQ(rig.grid.SelectedRows().Count(), 0);
  // The loop runs from the current record to the end, so it has to start at the first one to see
  // every name.
  rig.dataset->First();
  QStringList names;
  for (; !rig.dataset->Eof(); rig.dataset->Next()) names.append(rig.Field("NAME").AsString());
  EXPECT_EQ(names, (QStringList{"Name 1", "Name 3", "Name 5", "Name 6"}));

  rig.Click(rig.At(1, top + 1), Qt::ControlModifier);
  rig.Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(rig.grid.SelectedRows().Count(), 2) << "Shift extends the selection";
  rig.Click(rig.At(1, top));
  EXPECT_EQ(rig.grid.SelectedRows().Count(), 0) << "a plain click clears it";
}

}  // namespace
}  // namespace tabulon::vcl
