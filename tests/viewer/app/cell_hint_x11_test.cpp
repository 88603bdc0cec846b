// The main window's cell hint on a real X server with a window manager
// (run by tests/support/x11/with_x_server.sh): the pointer is moved onto a
// cut cell the way a person moves it, and the hint that opens under the
// pointer must stay up for the grid's HintInterval instead of taking the
// pointer away from the grid, which would hide it at once.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/vcl/hint_window.h"
#include "viewer/app/main_form.h"
#include "viewer/grid/zk_db_grid.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

const QString kNote = QStringLiteral("A note far too long for its column, so the grid shows it in a hint");

// ID and a text memo NOTE, one row; a memo column is narrower than its text.
QByteArray NotePacket() {
  return QStringLiteral(
             "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
             "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NOTE\" fieldtype=\"bin.hex\" "
             "SUBTYPE=\"Text\"/>"
             "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW ID=\"1\" NOTE=\"%1\"/></ROWDATA></DATAPACKET>")
      .arg(kNote)
      .toUtf8();
}

TEST(CellHintOnX11, StaysUpForTheHintIntervalUnderThePointer) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with_x_server.sh";
  db::RegisterEngineEntry(&DllGetClassObject);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("notes.xml"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(NotePacket());
  out.close();

  TMainForm form;
  form.OpenFile(file);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TzkDBGrid& grid = *form.zkDBGrid1;
  ASSERT_EQ(grid.HintInterval(), 5000);
  vcl::THintWindow* hint = grid.CellHintWindow();

  // The pointer rests on the empty area below the rows first, then moves
  // onto the NOTE cell of the first row.
  const int note_col = 2;  // after the indicator and ID
  const QRect cell = grid.CellRect(note_col, grid.TitleOffset());
  QCursor::setPos(grid.viewport()->mapToGlobal(QPoint(cell.center().x(), grid.viewport()->height() - 2)));
  QTest::qWait(100);
  ASSERT_FALSE(hint->Active());
  QCursor::setPos(grid.viewport()->mapToGlobal(cell.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return hint->Active(); }, 3000)) << "no hint";
  QElapsedTimer shown;
  shown.start();
  EXPECT_EQ(hint->text(), kNote);
  EXPECT_TRUE(hint->geometry().contains(QCursor::pos())) << "the hint lies under the pointer";

  // Up until shortly before the interval ends, whatever the X server tells
  // the grid meanwhile.
  const qint64 margin = 600;
  while (shown.elapsed() < grid.HintInterval() - margin) {
    QTest::qWait(50);
    ASSERT_TRUE(hint->Active()) << "hidden after " << shown.elapsed() << " ms";
  }
  // Then its timer hides it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !hint->Active(); }, 5 * margin)) << "still up";
}

}  // namespace
}  // namespace tabulon::viewer
