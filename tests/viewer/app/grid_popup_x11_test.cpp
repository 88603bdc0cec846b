// The grid's popup menu on a real X server with a window manager (run by
// tests/support/x11/with_x_server.sh): a right click opens the companions'
// menu at the pointer, Escape closes it and gives the focus back to the
// grid, and the bookmark keys then act on the focused grid; Ctrl+F opens
// the find dialog on top of the window with the focus in its text box,
// and the main window stays usable while it is open. The table editor
// opened from the menu is modal and active; Escape closes it and the grid
// has the focus again.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QFile>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/data_set.h"
#include "platform/db/data_source.h"
#include "platform/db/engine_entry.h"
#include "viewer/app/main_form.h"
#include "viewer/grid/col_edit_form.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/grid/zk_find_dialog_form.h"
#include "viewer/grid/zk_finder.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

// ID and NAME, `rows` rows.
QByteArray RowsPacket(int rows) {
  QString data;
  for (int i = 1; i <= rows; ++i) data += QStringLiteral("<ROW ID=\"%1\" NAME=\"row %1\"/>").arg(i);
  return QStringLiteral(
             "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
             "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NAME\" fieldtype=\"string\" "
             "WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA><ROWDATA>%1</ROWDATA></DATAPACKET>")
      .arg(data)
      .toUtf8();
}

// The main window, shown, over a file of `rows` rows.
struct RowsWindow {
  explicit RowsWindow(int rows) {
    db::RegisterEngineEntry(&DllGetClassObject);
    const QString file = dir.filePath(QStringLiteral("rows.xml"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(RowsPacket(rows));
    out.close();
    form.OpenFile(file);
    form.show();
  }
  QTemporaryDir dir;
  TMainForm form;
};

TEST(GridPopupOnX11, ARightClickOpensTheMenuAndTheKeysActAfterIt) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with_x_server.sh";
  RowsWindow window(30);
  TMainForm& form = window.form;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TzkDBGrid& grid = *form.zkDBGrid1;
  grid.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000));

  const QPoint at = grid.CellRect(2, grid.TitleOffset() + 1).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid.viewport(), &click);
  QMenu* menu = grid.PopupMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << "the menu did not open";
  EXPECT_LE((menu->geometry().topLeft() - grid.viewport()->mapToGlobal(at)).manhattanLength(), 40)
      << "the menu opens at the pointer";
  EXPECT_EQ(menu->actions().size(), 4);  // finder, bookmarks, table saver, table editor

  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000)) << "the focus is not back on the grid";

  db::TDataSet& data = *grid.DataSource()->DataSet();
  data.SetRecNo(4);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_5, Qt::AltModifier);
  data.Last();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(data.RecNo(), 4);

  // The find dialog: on top, modeless, the text box focused; Enter finds.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
  TzkFindDialogForm* dialog = grid.Finder()->Dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(dialog->isModal());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->EditText(); }, 2000))
      << "the focus is on "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                      : std::string("nothing"));
  QTest::keyClicks(dialog->EditText(), QStringLiteral("row 17"));
  QTest::keyClick(dialog->EditText(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return data.RecNo() == 17; }, 3000)) << "found at " << data.RecNo();
  EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open after a find";

  // The main window takes clicks and keys while the dialog is open.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  grid.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(data.RecNo(), 18);
  EXPECT_TRUE(dialog->isVisible());
  dialog->BitBtnClose()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid.Finder()->Dialog() == nullptr; }, 2000));
}

TEST(GridPopupOnX11, TheTableEditorIsModalAndGivesTheFocusBack) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with_x_server.sh";
  RowsWindow window(5);
  TMainForm& form = window.form;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TzkDBGrid& grid = *form.zkDBGrid1;
  grid.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000));
  QAction* editor_item = nullptr;
  for (QAction* action : grid.PopupMenu()->actions()) {
    if (action->text() == QStringLiteral("Редактор таблицы")) editor_item = action;
  }
  ASSERT_NE(editor_item, nullptr);

  // The editor comes up inside the item's click, after the pending events
  // have run: a timer looks for it there.
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* editor = qobject_cast<TColEditForm*>(QApplication::activeModalWidget());
    if (editor == nullptr) return;
    poll.stop();
    seen = true;
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor)) << "the editor is the active window";
    EXPECT_GE(editor->width(), 700);
    QTest::keyClick(editor, Qt::Key_Escape);
  });
  poll.start(50);
  QTimer::singleShot(10000, &poll, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();  // never hang
  });
  editor_item->trigger();  // returns when the modal editor has closed
  EXPECT_TRUE(seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000)) << "the focus is back on the grid";
}

}  // namespace
}  // namespace tabulon::viewer
