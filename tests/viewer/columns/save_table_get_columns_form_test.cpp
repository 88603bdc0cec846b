// The column picker over a data grid of the in-memory dataset (or the
// dataset alone): its texts, the rows it fills, marks by mouse and menu,
// moving rows, the version edit and status text, "Принять", loading and
// storing column sets through the variant dialog, and its picture.
#include "viewer/columns/save_table_get_columns_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/db/field.h"
#include "platform/dbctrls/db_grid.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/grids/inplace_edit.h"
#include "platform/grids/string_grid.h"
#include "platform/vcl/menus.h"
#include "services/gui/show_hint.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/respond.h"
#include "tests/support/qt/screenshots.h"
#include "viewer/columns/table_saver_read_var_columns_form.h"

namespace tabulon::viewer {
namespace {

using Rig = tabulon::testing::GridRig<vcl::TDBGrid>;
using testing::Respond;

// A grid of the sample dataset (ID, NAME, PRICE, BORN, STAMP, ACTIVE,
// AMOUNT, NOTE) with PRICE hidden and NAME titled "Имя".
struct PickerFixture : ::testing::Test {
  // Columns count from 0, so index 2 is PRICE and index 1 is NAME. A new picker has null Grid and
  // ThData; both are set here, ahead of the first Show(), because showing is what fills the rows.
  PickerFixture() : rig(3) {
    rig.grid.Columns()[2]->SetVisible(false);
    rig.grid.Columns()[1]->Title().SetCaption("Имя");
    picker.Grid = &rig.grid;
    picker.ThData = rig.dataset.get();
  }

  // Fills the picker's rows as a side effect, so changes to the grid's columns must come before
  // this call. A failed ASSERT leaves this helper only, not the calling test, which then goes on.
  void Show() {
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  }
  vcl::TStringGrid& Grid() { return *picker.FormGrid(); }
  // Sends the event straight to the viewport, so it has been delivered when this returns. A
  // release reports the left button as already up. A move names no button of its own but keeps the
  // left one held, even when no press came before it.
  void Mouse(QEvent::Type type, QPoint pos) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QWidget* viewport = Grid().viewport();
    QMouseEvent event(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  QPoint At(int col, int row) { return Grid().CellRect(col, row).center(); }
  void Click(int col, int row) {
    Mouse(QEvent::MouseButtonPress, At(col, row));
    Mouse(QEvent::MouseButtonRelease, At(col, row));
  }
  // Qt reports the second press of a double click as MouseButtonDblClick, so the grid sees press,
  // release, double click, release. A complete single click is thus handled before the double
  // click arrives.
  void DoubleClick(int col, int row) {
    Click(col, row);
    Mouse(QEvent::MouseButtonDblClick, At(col, row));
    Mouse(QEvent::MouseButtonRelease, At(col, row));
  }
  // The rows as "+title" or "-title".
  QStringList Rows() {
    // Row 0 holds the heading, so grid row r lands at index r - 1 of this list.
    QStringList rows;
    for (int row = 1; row < Grid().RowCount(); ++row)
      rows << (picker.IsMarked(row) ? u'+' : u'-') + Grid().Cells(1, row);
    return rows;
  }
  // Runs BuildColumnSpecList over the rows as they stand: a marked row gives one line, an unmarked
  // row none, in picker order.
  QStringList SpecList() {
    vcl::TStringList list;
    BuildColumnSpecList(Grid(), list);
    return list.Lines();
  }

  // The rig is declared first and so destroyed last: the picker holds plain pointers to its grid
  // and dataset and must go while they still exist.
  Rig rig;
  TSaveTableGetColumnsForm picker{nullptr};
};

TEST_F(PickerFixture, TextsAtCreation) {
  EXPECT_EQ(picker.windowTitle(), "Сохранить колонки:");
  EXPECT_EQ(picker.NPlus()->Caption(), "Пометить все");
  EXPECT_EQ(picker.NMinus()->Caption(), "Снять все пометки");
  EXPECT_EQ(picker.PopupMenu()->actions().size(), 2);
  EXPECT_EQ(Grid().PopupMenu(), picker.PopupMenu());
  EXPECT_EQ(picker.SpeedButtonCancel()->text(), "Отменить");
  EXPECT_EQ(picker.BtnOk()->text(), "Принять");
  EXPECT_TRUE(picker.BtnOk()->isDefault());
  EXPECT_EQ(picker.CheckShowResult()->text(), "Показать результирующую таблицу");
  EXPECT_TRUE(picker.CheckShowResult()->isChecked());
  // isHidden() reads the widget's own flag, so it works although the picker has not been shown;
  // isVisible() would be false for each control here.
  EXPECT_TRUE(picker.CheckUseBDEDriver()->isHidden());
  EXPECT_FALSE(picker.CheckUseBDEDriver()->isEnabled());
  EXPECT_EQ(picker.SpeedButtonUp()->toolTip(), "Переместить выше (поставить колонку левее)");
  EXPECT_EQ(picker.SpeedButtonDown()->toolTip(), "Переместить ниже (поставить колонку правее)");
  EXPECT_EQ(picker.SpeedButtonRestore()->toolTip(), "Загрузить настройки");
  EXPECT_EQ(picker.SpeedButtonSave()->toolTip(), "Сохранить настройки");
  EXPECT_EQ(picker.LabVersion()->text(), "- версия таблицы");
  EXPECT_EQ(Grid().Cells(1, 0), "Заголовок колонки");
  // Equal limits fix the width at 420.
  EXPECT_EQ(picker.minimumWidth(), 420);
  EXPECT_EQ(picker.maximumWidth(), 420);
  EXPECT_EQ(Grid().ColWidths(0), 16);
  EXPECT_EQ(Grid().DefaultRowHeight(), 16);

  // The fixture has already set Grid and ThData on its own picker, so the defaults need a second,
  // untouched form.
  TSaveTableGetColumnsForm fresh(nullptr);
  EXPECT_TRUE(fresh.Table.TableName.isEmpty());
  EXPECT_FALSE(fresh.UseXLSOle || fresh.UseFoxPro || fresh.UseNativeDBF || fresh.UseADODBF || fresh.UseTXTBDE);
  EXPECT_EQ(fresh.Grid, nullptr);
  EXPECT_EQ(fresh.ThData, nullptr);
}

TEST_F(PickerFixture, ShowingListsVisibleColumnsOrFields) {
  Show();
  // Seven of the eight columns appear, because PRICE is hidden. Row 2 is Columns()[1], but after
  // the gap row 3 is Columns()[3], so a row number cannot be turned into a column index by
  // subtracting one.
  EXPECT_EQ(Rows(), QStringList({"+ID", "+Имя", "+BORN", "+STAMP", "+ACTIVE", "+AMOUNT", "+NOTE"}));
  EXPECT_EQ(picker.RowObject(2)->column, rig.grid.Columns()[1]);
  EXPECT_EQ(picker.RowField(2), &rig.Field("NAME"));
  EXPECT_EQ(Grid().Cells(0, 1), " v");

  // A widget that is already visible gets no new show event, so the picker is hidden first; the
  // second Show() then refills the rows from the dataset.
  picker.hide();
  picker.Grid = nullptr;
  Show();
  EXPECT_EQ(Rows(), QStringList({"+ID", "+NAME", "+PRICE", "+BORN", "+STAMP", "+ACTIVE", "+AMOUNT", "+NOTE"}));
  // A row built from the dataset has a field but no grid column, and RowField answers for both
  // kinds of row. PRICE is back because hiding belongs to the grid's column, not to the field.
  EXPECT_EQ(picker.RowObject(3)->column, nullptr);
  EXPECT_EQ(picker.RowObject(3)->field, &rig.Field("PRICE"));
  EXPECT_EQ(picker.RowField(3), &rig.Field("PRICE"));
}

TEST_F(PickerFixture, VersionEditAndStatusFollowTheTarget) {
  struct Case {
    QString target;
    int version;
    bool shown;
  };
  // The extension decides: none or db gives version 5, dbf in either letter case gives 0, and the
  // others give -1 and hide the edit. The dot in /data.v2/out belongs to the folder, so that name
  // has no extension, while a trailing dot is an empty extension and hides the edit too.
  const Case cases[] = {
      {"", 5, true},
      {"/data/out", 5, true},
      {"/data/out.db", 5, true},
      {"/data/out.DBF", 0, true},
      {"/data/out.dbf", 0, true},
      {"/data.v2/out", 5, true},
      {"/data/out.txt", -1, false},
      {"/data/out.xlsx", -1, false},
      {"/data/out.", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.target));
    picker.Table.TableName = c.target;
    // Calling FormShow directly repeats the set-up for each target without opening a window, which
    // is why the checks below read isHidden() and not isVisible().
    picker.FormShow();
    EXPECT_EQ(picker.EditVersion()->value(), c.version);
    EXPECT_EQ(picker.EditVersion()->isHidden(), !c.shown);
    EXPECT_EQ(picker.LabVersion()->isHidden(), !c.shown);
    // An empty target leaves the leading space alone in the panel.
    EXPECT_EQ(picker.StatusPanelText(1), u' ' + c.target);
  }
}

TEST_F(PickerFixture, MarksByMouseAndMenu) {
  Show();
  // Press and release make one toggle: row 3 goes from marked to unmarked, and the second click
  // marks it again.
  Click(0, 3);
  EXPECT_EQ(Grid().Row(), 3) << "a press in the mark column selects the row";
  EXPECT_FALSE(picker.IsMarked(3));
  Click(0, 3);
  EXPECT_TRUE(picker.IsMarked(3));
  Click(1, 2);
  EXPECT_TRUE(picker.IsMarked(2)) << "a single click on a title marks nothing";
  // The single click inside the double click leaves a title's mark alone, so there is one toggle
  // and row 4 ends unmarked.
  DoubleClick(1, 4);
  EXPECT_FALSE(picker.IsMarked(4));
  EXPECT_EQ(Grid().Row(), 4);
  DoubleClick(0, 5);
  EXPECT_TRUE(picker.IsMarked(5)) << "press and release twice in the mark column: twice toggled";
  Click(0, 0);
  Click(1, 0);
  EXPECT_EQ(Rows(), QStringList({"+ID", "+Имя", "+BORN", "-STAMP", "+ACTIVE", "+AMOUNT", "+NOTE"}))
      << "the heading row marks nothing";

  picker.NMinus()->Click();
  // No title here contains a plus or a minus, so filtering on the sign counts the marked or the
  // unmarked rows.
  EXPECT_EQ(Rows().filter("+").size(), 0);
  picker.NPlus()->Click();
  EXPECT_EQ(Rows().filter("-").size(), 0);
}

TEST_F(PickerFixture, TitlesAreEditedInPlace) {
  Show();
  Grid().setFocus();
  Grid().FocusCell(1, 2);
  QTest::keyClick(&Grid(), Qt::Key_F2);
  ASSERT_TRUE(Grid().EditorMode());
  QWidget* editor = Grid().InplaceEditor();
  // Selects the old title, so the typed letters replace it instead of being added to it.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  for (const QChar ch : QStringLiteral("Наименование")) {
    // The letter travels in the event's text with key code 0, so the result does not depend on a
    // key code for it.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(editor, &key);
  }
  // No Enter is sent: the cell has to follow the typing, and the spec list takes its titles from
  // the cells.
  EXPECT_EQ(Grid().Cells(1, 2), "Наименование");
  EXPECT_EQ(SpecList().mid(0, 2), QStringList({"ID=ID", "NAME=Наименование"}));
}

TEST_F(PickerFixture, DraggingARowMovesItWithoutMarking) {
  Show();
  // The press lands in the mark column, where a click would toggle, so this also tells a drag from
  // a click. ID goes from row 1 to row 3, the two rows it passes move up by one, and all marks
  // stay set.
  const QPoint from = At(0, 1);
  Mouse(QEvent::MouseButtonPress, from);
  Mouse(QEvent::MouseMove, At(0, 2));
  Mouse(QEvent::MouseMove, At(0, 3));
  Mouse(QEvent::MouseButtonRelease, At(0, 3));
  EXPECT_EQ(Rows(), QStringList({"+Имя", "+BORN", "+ID", "+STAMP", "+ACTIVE", "+AMOUNT", "+NOTE"}));
  EXPECT_EQ(picker.RowField(3), &rig.Field("ID")) << "the object moves with the row";
  EXPECT_EQ(Grid().Row(), 3) << "the dragged row stays current";
}

TEST_F(PickerFixture, UpAndDownButtonsSwapRowsAndStopAtTheEnds) {
  Show();
  // RowCount includes the heading: 8 rows make 7 the last one.
  const int last = Grid().RowCount() - 1;
  // ID is the one unmarked row, so its mark can be followed as the row moves.
  picker.SetMarked(1, false);
  Grid().FocusCell(1, 1);
  picker.SpeedButtonUp()->click();
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_EQ(Rows().first(), "-ID") << "nothing above the first row";
  picker.SpeedButtonDown()->click();
  EXPECT_EQ(Grid().Row(), 2);
  EXPECT_EQ(Rows().mid(0, 2), QStringList({"+Имя", "-ID"})) << "mark and title move";
  EXPECT_EQ(picker.RowField(2), &rig.Field("ID")) << "the object moves";
  picker.SpeedButtonUp()->click();
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_EQ(picker.RowField(1), &rig.Field("ID"));

  Grid().FocusCell(1, last);
  picker.SpeedButtonDown()->click();
  EXPECT_EQ(Grid().Row(), last);
  EXPECT_EQ(Rows().last(), "+NOTE") << "nothing below the last row";
  picker.SpeedButtonUp()->click();
  EXPECT_EQ(Grid().Row(), last - 1);
  // Rows() starts at grid row 1, so index last - 2 is grid row last - 1. With last at 7 these are
  // indices 5 and 6, where NOTE now stands above AMOUNT.
  EXPECT_EQ(Rows().mid(last - 2), QStringList({"+NOTE", "+AMOUNT"}));
}

TEST_F(PickerFixture, StatusNamesTheSelectedOrPointedRow) {
  picker.Table.TableName = "/data/out.dbf";
  Show();
  EXPECT_EQ(picker.StatusPanelText(1), " /data/out.dbf");
  // The picker's cell gets a text that differs from the grid column's title, so the check below
  // shows which of the two the status uses.
  Grid().SetCells(1, 2, "Изменено");
  Click(1, 2);
  EXPECT_EQ(picker.StatusPanelText(1), "Колонка : Имя") << "the grid column's own title";
  // Pointing is enough to change the status; row 4 is not clicked.
  Mouse(QEvent::MouseMove, At(1, 4));
  EXPECT_EQ(picker.StatusPanelText(1), "Колонка : STAMP");

  // Without a grid the status names the dataset's field, and row 3 is PRICE instead of BORN.
  picker.hide();
  picker.Grid = nullptr;
  Show();
  Click(1, 3);
  EXPECT_EQ(picker.StatusPanelText(1), "Поле : PRICE");
}

TEST_F(PickerFixture, SpecListOfThePickerRows) {
  // Added before Show(), since the rows are filled there. Seven visible columns, this one and the
  // heading make 9 rows, with the new column in row 8.
  vcl::TColumn* constant = rig.grid.Columns().AddBesideFields();
  constant->Title().SetCaption("Константа");
  Show();
  ASSERT_EQ(Grid().RowCount(), 9);
  EXPECT_EQ(GetGridRowField(Grid(), 8), nullptr) << "a column without a field";
  // The heading row and a row past the end both answer null, the same as a column without a field.
  EXPECT_EQ(GetGridRowField(Grid(), 0), nullptr);
  EXPECT_EQ(GetGridRowField(Grid(), 99), nullptr);
  Grid().SetCells(1, 1, "");
  Grid().SetCells(1, 3, "Дата");
  picker.SetMarked(4, false);
  picker.SetMarked(5, false);
  picker.SetMarked(6, false);
  // A marked row gives its field name, an equals sign and its title. An emptied title leaves the
  // bare field name, and a row without a field gives its bare title, so a line without an equals
  // sign can be either. The unmarked rows 4 to 6 drop out.
  EXPECT_EQ(SpecList(), QStringList({"ID", "NAME=Имя", "BORN=Дата", "NOTE=NOTE", "Константа"}));
}

TEST_F(PickerFixture, AcceptClosesOrRunsTheExportHandler) {
  // ShowModal() does not return until the picker closes, so the answer is installed first.
  // OnAccept is still unset, and the button closes the picker with mrOk.
  const auto ok = Respond([&](vcl::TForm&) { picker.BtnOk()->click(); });
  EXPECT_EQ(picker.ShowModal(), vcl::mrOk);

  int accepted = 0;
  picker.OnAccept = [&](TSaveTableGetColumnsForm& sender) {
    EXPECT_EQ(&sender, &picker);
    ++accepted;
  };
  // Once OnAccept is set, the button calls it and leaves the picker open, so this answer has to
  // press cancel itself for ShowModal() to return.
  const auto export_then_cancel = Respond([&](vcl::TForm&) {
    picker.BtnOk()->click();
    EXPECT_TRUE(picker.isVisible()) << "the handler decides when the picker closes";
    picker.SpeedButtonCancel()->click();
  });
  EXPECT_EQ(picker.ShowModal(), vcl::mrCancel);
  EXPECT_EQ(accepted, 1);
}

// Loading and storing column sets through the variant dialog.
struct ColumnSetButtons : PickerFixture {
  // The path of the default set, from which the variants' file names are formed. The TableSaver
  // folder is not created here, so the first save has to make it.
  ColumnSetButtons() { picker.SaverFileName = dir.path() + "/TableSaver/TMainForm.zkDBGrid1.ini"; }

  // Presses `button` and answers the variant dialog with the entry at
  // `pick`, or with the typed text.
  void Press(QToolButton* button, int pick, const QString& typed = QString()) {
    // click() runs the variant dialog modally and returns after it has closed, so the answer must
    // be in place beforehand.
    const auto responder = Respond([&](vcl::TForm& form) {
      // The cast to a reference throws if some other form comes up, instead of working on the
      // wrong controls.
      auto& dialog = dynamic_cast<TTableSaverReadVarColumnsForm&>(form);
      if (pick >= 0) {
        dialog.EditVar()->setCurrentIndex(pick);
      } else {
        // lineEdit() is null in a combo box that is not editable, so typed text suits saving;
        // restoring needs a pick.
        dialog.EditVar()->lineEdit()->setText(typed);
      }
      dialog.BtnOk()->click();
    });
    button->click();
  }
  // Sorted by name, so comparisons do not depend on the order the file system gives.
  QStringList Variants() { return QDir(dir.path() + "/TableSaver").entryList({"*.ini"}, QDir::Files, QDir::Name); }

  // Deleted with its contents after the test, so no saved set carries over to another one.
  QTemporaryDir dir;
};

TEST_F(ColumnSetButtons, SavedSetRestoresOrderMarksAndTitles) {
  Show();
  // Row 3 is BORN. Two steps up bring it to row 1 and push ID to row 2 and NAME to row 3, which
  // are the rows changed next.
  Grid().FocusCell(1, 3);
  picker.SpeedButtonUp()->click();
  picker.SpeedButtonUp()->click();
  picker.SetMarked(2, false);
  Grid().SetCells(1, 3, "Название");
  const QStringList saved = Rows();
  ASSERT_EQ(saved.mid(0, 3), QStringList({"+BORN", "-ID", "+Название"}));

  // Entry 0 is the default set, stored in SaverFileName itself.
  Press(picker.SpeedButtonSave(), 0);
  const vcl::TStringList file = LoadColumnSetFile(picker.SaverFileName);
  // Each row takes three lines, numbered from 001 in picker order. An unmarked row is stored too,
  // with Visible=0, so a restore can clear its mark.
  EXPECT_EQ(file.Lines().mid(0, 6), QStringList({"Column001Field=BORN", "Column001Visible=1", "Column001Title=BORN",
                                                 "Column002Field=ID", "Column002Visible=0", "Column002Title=ID"}));

  // Refilling from the grid drops the changed order, mark and title, so what returns below must
  // come from the file.
  picker.FormShow();
  ASSERT_NE(Rows(), saved);
  Press(picker.SpeedButtonRestore(), 0);
  EXPECT_EQ(Rows(), saved);
  EXPECT_EQ(picker.RowField(1), &rig.Field("BORN"));
  // After the refill no row carried the saved title, so a row has to be found by its stored field.
  EXPECT_EQ(picker.RowField(3), &rig.Field("NAME"));
}

TEST_F(ColumnSetButtons, NamedVariantsAndUnsafeNames) {
  Show();
  // Row 1 is what tells the two sets apart: unmarked in month, marked again by NPlusClick before
  // the next save.
  picker.SetMarked(1, false);
  Press(picker.SpeedButtonSave(), -1, "month");
  picker.NPlusClick();
  Press(picker.SpeedButtonSave(), -1, "../../escape");
  Press(picker.SpeedButtonSave(), -1, "   ");
  // In the typed path each slash becomes an underscore, and so does the second dot of each pair:
  // ../../escape turns into .__.__escape. The dot before it separates the variant's name from the
  // grid's.
  EXPECT_EQ(Variants(), QStringList({"TMainForm.zkDBGrid1..__.__escape.ini", "TMainForm.zkDBGrid1.month.ini"}))
      << "the unsafe name stays in the folder; a blank name saves nothing";
  EXPECT_FALSE(QFile::exists(dir.path() + "/escape.ini"));

  // The variant list offers both; "month" (entry 2) brings its mark back.
  Press(picker.SpeedButtonRestore(), 2);
  // NPlusClick had marked row 1 again, so the cleared mark comes from the file.
  EXPECT_FALSE(picker.IsMarked(1));
}

TEST_F(ColumnSetButtons, RestoreOfAMissingSetChangesNothing) {
  Show();
  // Nothing has been saved, yet entry 0 can still be picked. Row 2 is unmarked so that a restore
  // which merely refilled the rows would show up as a change.
  picker.SetMarked(2, false);
  const QStringList before = Rows();
  Press(picker.SpeedButtonRestore(), 0);
  EXPECT_EQ(Rows(), before);
}

TEST_F(ColumnSetButtons, FailedWritesAlertOnlyFromTheButton) {
  // A plain file under the folder's name keeps the folder from being made, so saving fails without
  // a change of permissions.
  QFile blocker(dir.path() + "/TableSaver");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << "a file where the folder should be";
  blocker.close();
  std::vector<services::HintRequest> hints;
  const services::HintSink previous = services::SetHintSink([&](const services::HintRequest& request) {
    hints.push_back(request);
    return true;
  });
  Show();
  EXPECT_FALSE(picker.SaveVar(picker.SaverFileName));
  EXPECT_TRUE(hints.empty()) << "SaveVar itself stays silent";
  Press(picker.SpeedButtonSave(), 0);
  // The sink refers to the local hints, so the previous one goes back before ASSERT_EQ can leave
  // the test early.
  services::SetHintSink(previous);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].kind, services::TMsgDlgType::mtError);
  EXPECT_EQ(hints[0].header, " ");
  EXPECT_EQ(hints[0].message, "Не могу сохранить данные: " + picker.SaverFileName);
}

TEST_F(PickerFixture, Screenshot) {
  picker.Table.TableName = "/data/out.dbf";
  Show();
  picker.SetMarked(2, false);
  picker.SetMarked(5, false);
  // Makes row 3 current, so rows 1, 2 and 5, measured below, are drawn without the selection.
  Grid().FocusCell(1, 3);
  QApplication::processEvents();
  const QImage shot = picker.grab().toImage();
  ASSERT_TRUE(shot.save(tabulon::testing::ScreenshotPath("column_picker.png")));

  const QImage grid = Grid().viewport()->grab().toImage();
  // Looks at a 4 by 4 square in the middle of the mark cell, small enough to miss the outline of
  // the box, so an empty box counts 0.
  const auto dot = [&](int row) {
    const QRect cell = Grid().CellRect(0, row);
    return tabulon::testing::InkPixels(grid, QRect(cell.center() - QPoint(2, 2), QSize(4, 4)));
  };
  EXPECT_GT(dot(1), 0) << "a marked row shows its dot";
  EXPECT_EQ(dot(2), 0) << "an unmarked row shows an empty box";
  EXPECT_GT(tabulon::testing::InkPixels(grid, Grid().CellRect(1, 1)), 0) << "a marked title in black";
  EXPECT_EQ(tabulon::testing::InkPixels(grid, Grid().CellRect(1, 2)), 0) << "an unmarked title in grey";
  const QRect unmarked = Grid().CellRect(1, 5);
  // One pixel in from the corner is clear of the title's letters and shows the background.
  EXPECT_EQ(grid.pixelColor(unmarked.topLeft() + QPoint(1, 1)), QColor(Qt::white));
}

}  // namespace
}  // namespace tabulon::viewer
