// The table viewer: each kind of written table opens in it, the position
// label follows the shown dataset's state with its colour, and a table
// that cannot be shown leaves no window.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include "platform/dbctrls/db_navigator.h"
#include "platform/vcl/colors.h"
#include "tests/support/qt/qt_print.h"
#include "tests/viewer/viewers/viewer_files.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/viewers/see_table_form.h"

namespace tabulon::viewer {
namespace {

using testing::AnyWindowVisible;
using testing::WriteThreeRecordTable;

class SeeTableFormTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override {
    // Forms closed by a test free themselves later.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir dir_;
};

// Reads the colour in effect from the palette, so it can be compared directly with that of the
// panel when the label has no state colour of its own.
QColor LabelColour(const TSeeTableForm& form) { return form.LabData()->palette().color(QPalette::WindowText); }
QColor PanelColour(const TSeeTableForm& form) { return form.PanelStatus()->palette().color(QPalette::WindowText); }

TEST_F(SeeTableFormTest, EachKindOfTableOpens) {
  // Says which of the form's three datasets must be feeding the grid. The choice goes by the
  // extension in any letter case, so "PEOPLE.XML" and "people.cds" both land in the client
  // dataset.
  enum class Shown : uint8_t { kCds, kDbf, kTable };
  struct Case {
    const char* name;
    Shown shown;
    db::TTableType written_as;  // ttDefault: by the name's own writer
  };
  const Case cases[] = {
      {"people.cds", Shown::kCds, db::TTableType::ttDefault},
      {"people.xml", Shown::kCds, db::TTableType::ttDefault},
      {"PEOPLE.XML", Shown::kCds, db::TTableType::ttDefault},
      {"people.dbf", Shown::kDbf, db::TTableType::ttDefault},
      {"PEOPLE.DBF", Shown::kDbf, db::TTableType::ttDefault},
      {"people.db", Shown::kTable, db::TTableType::ttDefault},
      {"PEOPLE.DB", Shown::kTable, db::TTableType::ttDefault},
      {"people.txt", Shown::kTable, db::TTableType::ttDefault},
      // A ".dbf" shows through the dBase dataset whatever wrote it.
      {"engine.dbf", Shown::kDbf, db::TTableType::ttDBase},
      {"fox.dbf", Shown::kDbf, db::TTableType::ttFoxPro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    // A named kind has the table written by that engine under the given name; ttDefault leaves the
    // choice of writer to the extension.
    const QString file = c.written_as == db::TTableType::ttDefault
                             ? WriteThreeRecordTable(dir_.path(), name)
                             : testing::WriteThreeRecordBdeTable(dir_.path(), name, c.written_as);
    TSeeTableForm form(nullptr);
    ASSERT_TRUE(form.SetTable(file));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Просмотр таблицы"));
    EXPECT_EQ(form.PanelStatusCaption(), file);
    const db::TDataSet* shown = form.DataSource.DataSet();
    ASSERT_NE(shown, nullptr);
    // The three members have different classes, so they are cast to the common base to give the
    // conditional one type. Comparing addresses then proves which dataset is shown, not merely
    // that the data looks right.
    const db::TDataSet* expected = c.shown == Shown::kCds   ? static_cast<const db::TDataSet*>(&form.CDS)
                                   : c.shown == Shown::kDbf ? static_cast<const db::TDataSet*>(&form.Dbf)
                                                            : &form.Table;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown->RecordCount(), 3);
    EXPECT_EQ(shown->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Name 1"));
    EXPECT_EQ(form.LabData()->text(), QStringLiteral("1:3"));
  }
}

TEST_F(SeeTableFormTest, LabelFollowsTheStateInItsColour) {
  const QColor green = vcl::ColorToQColor(vcl::clGreen);
  const QColor red = vcl::ColorToQColor(vcl::clRed);
  // Checks the conversion itself before relying on it. The VCL keeps red in the lowest byte, so a
  // swapped order would turn clRed blue, and clGreen is the half-bright green, not the full one.
  ASSERT_EQ(green, QColor(0, 0x80, 0));
  ASSERT_EQ(red, QColor(0xFF, 0, 0));
  struct Step {
    const char* what;
    std::function<void(db::TDataSet&)> act;
    const char* text;
    // A default QColor is invalid, so the steps with {} expect the label to have gone back to the
    // panel's colour.
    QColor colour;  // invalid: the status panel's font colour
  };
  // The steps build on each other and can't be reordered: each acts on the state the one before
  // left. The insert starts at record 1, and cancelling returns there; the posted append makes a
  // fourth record, 4:4; deleting it moves back to 3:3; closing gives 0:0. While a new record is
  // pending, a star replaces its number and the count stays at 3.
  const Step steps[] = {
      {"opened", [](db::TDataSet&) {}, "1:3", {}},
      {"moved", [](db::TDataSet& ds) { ds.Last(); }, "3:3", {}},
      {"editing", [](db::TDataSet& ds) { ds.Edit(); }, "3:3", green},
      {"edit cancelled", [](db::TDataSet& ds) { ds.Cancel(); }, "3:3", {}},
      {"moved back", [](db::TDataSet& ds) { ds.First(); }, "1:3", {}},
      {"inserting", [](db::TDataSet& ds) { ds.Insert(); }, "*:3", red},
      {"insert cancelled", [](db::TDataSet& ds) { ds.Cancel(); }, "1:3", {}},
      {"appending", [](db::TDataSet& ds) { ds.Append(); }, "*:3", red},
      {"appended",
       [](db::TDataSet& ds) {
         // Completes the append begun by the previous step; without that step there would be no
         // new record to fill and post.
         ds.FieldByName(QStringLiteral("ID")).SetAsInteger(9);
         ds.Post();
       },
       "4:4",
       {}},
      {"deleted", [](db::TDataSet& ds) { ds.Delete(); }, "3:3", {}},
      {"closed", [](db::TDataSet& ds) { ds.Close(); }, "0:0", {}},
  };
  for (const char* name : {"t.cds", "t.xml", "t.dbf", "t.db", "t.txt"}) {
    // The steps change the table, so each format gets a freshly written file and a new form.
    const QString file = WriteThreeRecordTable(dir_.path(), QString::fromLatin1(name));
    TSeeTableForm form(nullptr);
    ASSERT_TRUE(form.SetTable(file)) << name;
    db::TDataSet& ds = *form.DataSource.DataSet();
    for (const Step& s : steps) {
      // No events are processed between the action and the checks, so the label has to follow the
      // dataset's notifications at once.
      s.act(ds);
      EXPECT_EQ(form.LabData()->text(), QString::fromLatin1(s.text)) << name << ": " << s.what;
      EXPECT_EQ(LabelColour(form), s.colour.isValid() ? s.colour : PanelColour(form)) << name << ": " << s.what;
    }
  }
}

TEST_F(SeeTableFormTest, NavigatorInsertTurnsTheLabelRed) {
  const QString file = WriteThreeRecordTable(dir_.path(), QStringLiteral("t.dbf"));
  TSeeTableForm form(nullptr);
  ASSERT_TRUE(form.SetTable(file));
  // Goes through the button rather than the dataset, to show that both routes end in the same
  // label state.
  form.DBNavigator()->Button(dbctrls::TNavigateBtn::nbInsert)->click();
  EXPECT_EQ(form.LabData()->text(), QStringLiteral("*:3"));
  EXPECT_EQ(LabelColour(form), QColor(0xFF, 0, 0));
  EXPECT_TRUE(form.DBNavigator()->Button(dbctrls::TNavigateBtn::nbPost)->isEnabled());
}

TEST_F(SeeTableFormTest, NavigatorCarriesTheSharedHints) {
  TSeeTableForm form(nullptr);
  // Listed in the order of TNavigateBtn, because the loop casts its index to that type. A button
  // added to the enum needs its hint at the same position here.
  const char* hints[] = {
      "Первая запись", "Предыдущая запись", "Следующая запись",      "Последняя запись",   "Добавить",
      "Удалить",       "Редактировать",     "Подтвердить изменения", "Отменить изменения", "Обновить информацию"};
  for (int i = 0; i < dbctrls::kNavigateBtnCount; ++i) {
    EXPECT_EQ(form.DBNavigator()->Button(static_cast<dbctrls::TNavigateBtn>(i))->toolTip(), QString::fromUtf8(hints[i]))
        << i;
  }
  EXPECT_TRUE(form.DBNavigator()->Flat());
  EXPECT_EQ(form.Grid()->HintInterval(), 5000);
  EXPECT_TRUE(form.Grid()->RowSizing());
  EXPECT_TRUE(form.Grid()->ColMoving());
}

TEST_F(SeeTableFormTest, TableThatCannotBeShownLeavesNoWindow) {
  // The local QFile closes on return, so the bytes are on disk before a form tries to read them.
  const auto write = [this](const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  };
  // A good table under the name of a kind the viewer cannot read yet.
  const auto copy = [this](const QString& from, const QString& name) {
    const QString path = dir_.filePath(name);
    // QFile::copy refuses to overwrite, so the target name must not have been used earlier in this
    // test.
    EXPECT_TRUE(QFile::copy(from, path));
    return path;
  };
  struct Case {
    const char* what;
    QString file;
  };
  // The damaged files are all created while this array is built, before the first form opens. The
  // names starting with "missing" and the one without an extension stay bare paths with nothing
  // behind them.
  const Case cases[] = {
      {"missing cds", dir_.filePath(QStringLiteral("missing.cds"))},
      {"missing dbf", dir_.filePath(QStringLiteral("missing.dbf"))},
      {"garbage cds", write(QStringLiteral("bad.cds"), QByteArray(64, 'x'))},
      {"garbage xml", write(QStringLiteral("bad.xml"), "<not a packet")},
      {"garbage dbf", write(QStringLiteral("bad.dbf"), QByteArray(40, '\x03'))},
      {"empty dbf", write(QStringLiteral("empty.dbf"), QByteArray())},
      {"other kind", copy(WriteThreeRecordTable(dir_.path(), QStringLiteral("t.cds")), QStringLiteral("t.db"))},
      {"no extension", dir_.filePath(QStringLiteral("table"))},
  };
  for (const Case& c : cases) {
    // After a failed SetTable() the form still exists, hidden, and belongs to the caller; it is
    // examined first and then deleted here.
    auto* form = new TSeeTableForm(nullptr);
    EXPECT_FALSE(form->SetTable(c.file)) << c.what;
    EXPECT_FALSE(form->isVisible()) << c.what;
    // Wider than the check above: it also catches a window other than the form, such as one
    // reporting the error.
    EXPECT_FALSE(AnyWindowVisible()) << c.what;
    delete form;
  }
}

TEST_F(SeeTableFormTest, ClosingFreesTheForm) {
  const QString file = WriteThreeRecordTable(dir_.path(), QStringLiteral("t.cds"));
  QPointer<TSeeTableForm> form = new TSeeTableForm(nullptr);
  // Here a table has to be loaded first, so that the form closes with an open dataset behind its
  // grid.
  ASSERT_TRUE(form->SetTable(file));
  form->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_FALSE(AnyWindowVisible());
}

}  // namespace
}  // namespace tabulon::viewer
