// The main window driven as a person would, offscreen: open through the
// toolbar (caption, status label, memo text), the title-click sort cycle,
// editing a cell and saving it as binary and XML (code-page bytes in each),
// nested and blob files saved and opened again, the save guard without a
// file, deleting with its question, and a screenshot of the loaded window.
// Dialogs, questions and alerts are answered through the test seams.
#include "viewer/app/main_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <iostream>
#include <iterator>
#include <optional>

#include "platform/db/blob_fields.h"
#include "platform/db/field.h"
#include "platform/dbctrls/db_status_label.h"
#include "platform/grids/inplace_edit.h"
#include "platform/vcl/file_dialog.h"
#include "services/core/app_data_folder.h"
#include "services/gui/confirm_form.h"
#include "services/gui/modal_responder.h"
#include "services/gui/show_hint.h"
#include "tests/support/packets/dataset_corpus.h"
#include "viewer/grid/zk_db_grid.h"

#include <gtest/gtest.h>

#include "tests/support/qt/screenshots.h"

namespace tabulon::viewer {
namespace {

using tabulon::testing::Bytes;
using tabulon::testing::Text;

// Drives a TMainForm through its tool buttons, title clicks and keys, then checks the form, the
// grid, the dataset and the files written to disk. The fixture writes a three-row packet to a
// temporary folder and installs responders that record file dialog requests and hints.
// OpenThroughToolbar and SaveThroughToolbar put the dialog's reply in answer_ before they click,
// because the responder reads it during the click. Saved files are checked by their bytes, by
// loading them into a separate dataset, or by opening them in the form again. The packets come
// from column and row scripts passed through PacketOf.
const QString kLongNote = QString(3000, QLatin1Char('m')) + QStringLiteral(" конец");

// The binary packet our writer makes of a script.
QByteArray PacketOf(const tabulon::testing::PacketScript& script) {
  // The result is copied into the QByteArray, as `written` ends with this function. A failed write
  // is reported but does not stop the caller, since ASSERT cannot be used in a function that
  // returns a value.
  const auto written = tabulon::testing::WriteScript(script);
  EXPECT_EQ(written.code, 0u);
  return QByteArray(reinterpret_cast<const char*>(written.packet.data()),
                    static_cast<qsizetype>(written.packet.size()));
}

// ID, NAME (20 characters), NOTE (text memo); NAME orders the rows
// otherwise than ID.
QByteArray PeoplePacket() {
  tabulon::testing::DatasetColumns c;
  c.script.Column("ID", 0x10004);
  c.String("NAME", 20);
  // The explicit length 5 keeps the zero byte after "Text"; a string made from the bare literal
  // would stop before it.
  c.script.Column("NOTE", 0x4B0004)
      .ColumnParam("SUBTYPE", 0x490002, tabulon::testing::Prefixed(std::string("Text\0", 5), 2));
  c.script.CloseLevel();
  // The Cyrillic word sits at the very end, so a memo cut short anywhere fails the comparison with
  // kLongNote.
  const QByteArray note = kLongNote.toUtf8();
  // The file order of the IDs is 2, 3, 1, which differs from both directions of NAME: ascending
  // gives 3, 2, 1 and descending 1, 2, 3. The sort test needs these three orders to be distinct.
  // The row with ID 1 has an empty note.
  const struct {
    int32_t id;
    const char* name;
    std::string note;
  } rows[] = {{2, "Борис", "short"}, {3, "Анна", note.toStdString()}, {1, "Вера", ""}};
  for (const auto& r : rows) c.script.Row().Value(Bytes(r.id)).Value(Text(r.name)).Value(Text(r.note));
  return PacketOf(c.script);
}

// The form is built with the fixture, before SetUp runs, so the engine entry and the responders
// are in place before a test opens a file but not while the form is constructed.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(dir_.isValid());
    file_ = WriteFile(QStringLiteral("people.cds"), PeoplePacket());
    // An empty answer_ stands for a cancelled dialog. The request is recorded either way, so a
    // test can count cancelled dialogs too.
    previous_dialogs_ = vcl::SetFileDialogResponder([this](const vcl::FileDialogRequest& request) {
      requests_.push_back(request);
      return answer_;
    });
    previous_hints_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request.message);
      return true;
    });
    // The size is fixed because a test compares it with BoundsRect; the events run so that the
    // window is laid out before a test asks for cell rectangles.
    form_.resize(680, 442);
    form_.show();
    QApplication::processEvents();
  }
  // Both responders capture `this`, so they must be taken out before the fixture is destroyed.
  void TearDown() override {
    vcl::SetFileDialogResponder(std::move(previous_dialogs_));
    services::SetHintSink(std::move(previous_hints_));
  }

  // Writes `bytes` to a file of the temporary folder; gives its path.
  QString WriteFile(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    // The file is flushed and closed when `out` leaves scope, so the returned path can be read at
    // once.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }
  void OpenThroughToolbar(const QString& file) {
    answer_ = file;
    form_.ToolButton2->click();
    QApplication::processEvents();
  }
  void SaveThroughToolbar(const QString& file) {
    answer_ = file;
    form_.ToolButton1->click();
  }
  // Gives the IDs in the dataset's present order, which is how the tests see sorting. It leaves
  // the cursor at the end, so a caller that needs a certain row must move there afterwards.
  std::vector<int> Ids(db::TDataSet& dataset) {
    std::vector<int> ids;
    for (dataset.First(); !dataset.Eof(); dataset.Next()) ids.push_back(dataset.FieldByName("ID").AsInteger());
    return ids;
  }
  // Leaves the cursor on the row it finds; when it gives false the cursor is at the end.
  static bool GoToId(db::TDataSet& dataset, int id) {
    for (dataset.First(); !dataset.Eof(); dataset.Next())
      if (dataset.FieldByName("ID").AsInteger() == id) return true;
    return false;
  }
  // `grid_col` counts the indicator as column 0, so ID is 1 and NAME is 2 in the people file; row
  // 0 is the title row.
  void ClickTitle(int grid_col) {
    TzkDBGrid& grid = *form_.zkDBGrid1;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.CellRect(grid_col, 0).center());
  }
  QString StatusText() const { return form_.DBStatusLabel->text(); }

  QTemporaryDir dir_;
  QString file_;
  std::optional<QString> answer_;
  std::vector<vcl::FileDialogRequest> requests_;
  std::vector<QString> hints_;
  vcl::FileDialogResponder previous_dialogs_;
  services::HintSink previous_hints_;
  // Declared last, so it is destroyed first, while the temporary folder still exists.
  TMainForm form_;
};

TEST_F(MainFormTest, IsAFormOfItsClassWithTheGridAsANamedComponent) {
  EXPECT_EQ(form_.ClassName(), QStringLiteral("TMainForm"));
  EXPECT_EQ(form_.Name(), QStringLiteral("MainForm"));
  // Settings files find the grid by the owner's class and the grid's name.
  vcl::TComponent* grid = form_.FindComponent(QStringLiteral("ZKDBGRID1"));
  // The name is asked for in capitals and found, while Name() keeps its own spelling: the lookup
  // ignores letter case.
  ASSERT_EQ(grid, static_cast<vcl::TComponent*>(form_.zkDBGrid1));
  EXPECT_EQ(grid->Name(), QStringLiteral("zkDBGrid1"));
  EXPECT_EQ(grid->ClassName(), QStringLiteral("TzkDBGrid"));
  EXPECT_EQ(grid->Owner(), &form_);
  EXPECT_EQ(form_.BoundsRect().size(), QSize(680, 442)) << "client size, not the frame's";
}

TEST_F(MainFormTest, OpenSetsCaptionStatusAndWholeMemoText) {
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("Просмотр файлов:"));
  EXPECT_EQ(StatusText(), QString()) << "closed";
  EXPECT_FALSE(form_.ToolButton1->isEnabled());

  // Cancelling still records a request, which is why two are expected after the real open below.
  answer_.reset();
  form_.ToolButton2->click();
  EXPECT_FALSE(form_.CDS.Active()) << "a cancelled open opens nothing";

  OpenThroughToolbar(file_);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_FALSE(requests_.back().save);
  EXPECT_TRUE(requests_.back().filters.join(';').contains(QStringLiteral("*.cds"))) << "the lower-case twin";
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("Просмотр файлов: ") + file_);
  EXPECT_TRUE(form_.ToolButton1->isEnabled());
  EXPECT_FALSE(form_.CDS.LogChanges());
  // The label shows the current record and the record count, so Last turns "1:3" into "3:3".
  EXPECT_EQ(StatusText(), QStringLiteral("1:3"));
  form_.CDS.Last();
  EXPECT_EQ(StatusText(), QStringLiteral("3:3"));

  ASSERT_TRUE(GoToId(form_.CDS, 3));
  db::TField& note = form_.CDS.FieldByName("NOTE");
  EXPECT_EQ(note.DisplayText(), kLongNote) << "not a placeholder";
  EXPECT_EQ(note.Text(), kLongNote);
}

TEST_F(MainFormTest, TitleClicksCycleAscendingDescendingDefault) {
  ClickTitle(2);  // no file: nothing happens
  EXPECT_TRUE(form_.Sort().SortedField().isEmpty());
  EXPECT_FALSE(form_.Sort().SortedDir());

  OpenThroughToolbar(file_);
  const int id_col = 1, name_col = 2;  // after the indicator
  // Pairs of a click and the ID order it must give. The first three clicks on NAME give ascending
  // (3, 2, 1), descending (1, 2, 3) and the file's own order (2, 3, 1); the fourth starts over. A
  // click on ID then sorts it ascending, and going back to NAME starts at ascending again, so a
  // change of column does not carry on the old cycle.
  const struct {
    int col;
    std::vector<int> ids;
  } steps[] = {{name_col, {3, 2, 1}}, {name_col, {1, 2, 3}}, {name_col, {2, 3, 1}},
               {name_col, {3, 2, 1}}, {id_col, {1, 2, 3}},   {name_col, {3, 2, 1}}};
  int step = 0;
  for (const auto& s : steps) {
    ClickTitle(s.col);
    EXPECT_EQ(Ids(form_.CDS), s.ids) << "step " << step++;
  }
}

TEST_F(MainFormTest, EditedCellIsSavedAsBinaryAndXml) {
  OpenThroughToolbar(file_);
  TzkDBGrid& grid = *form_.zkDBGrid1;
  grid.setFocus();
  // The NAME cell of the first row: edit it in place and post with Enter.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.CellRect(2, 1).center());
  QTest::keyClick(&grid, Qt::Key_F2);
  ASSERT_TRUE(grid.EditorMode());
  // With the old text selected, the first typed letter replaces it; otherwise the new letters
  // would be joined to "Борис".
  grid.InplaceEditor()->selectAll();
  for (const QChar ch : QStringLiteral("Глеб")) {  // typed keys with Cyrillic text
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(grid.InplaceEditor(), &press);
  }
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
  // The saves below look for the new name in the files, so the test stops here if the row was not
  // posted.
  ASSERT_EQ(form_.CDS.State(), db::TDataSetState::dsBrowse);

  // NAME is a code-page column: the binary file holds "Глеб" in
  // windows-1251, the XML file in UTF-8.
  const QByteArray cp1251("\xC3\xEB\xE5\xE1"), utf8 = QStringLiteral("Глеб").toUtf8();
  // The extension picks the format without regard to case: "edited.XML" is written as XML, while
  // ".cds" and ".dat" give the binary packet. A name without an extension gets ".CDS" added. The
  // two encodings cannot be confused: "Глеб" takes four bytes in windows-1251 and eight in UTF-8.
  const struct {
    const char* answer;   // the name given in the save dialog
    const char* written;  // the file that is written
    bool xml;
  } saves[] = {{"edited.cds", "edited.cds", false},
               {"edited.XML", "edited.XML", true},
               {"edited.dat", "edited.dat", false},
               {"edited", "edited.CDS", false}};  // the default extension
  for (const auto& s : saves) {
    SCOPED_TRACE(s.answer);
    // Emptied on each pass, so the comparison below sees just the message of this save.
    hints_.clear();
    SaveThroughToolbar(dir_.filePath(QString::fromLatin1(s.answer)));
    const QString target = dir_.filePath(QString::fromLatin1(s.written));
    // Still the opened file on later passes too: saving under another name does not change the
    // name the dialog offers.
    EXPECT_EQ(requests_.back().file_name, file_) << "the name last opened";
    EXPECT_EQ(hints_, std::vector<QString>{QStringLiteral("Файл сохранен")});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    EXPECT_EQ(bytes.startsWith("<?xml"), s.xml);
    if (s.xml) {
      EXPECT_TRUE(bytes.contains("NAME=\"" + utf8 + "\""));
      EXPECT_FALSE(bytes.contains(cp1251));
    } else {
      EXPECT_TRUE(bytes.contains(cp1251));
      EXPECT_FALSE(bytes.contains(utf8));
    }

    // A dataset of its own reads the file from disk, so the form's data in memory cannot hide a
    // bad save.
    db::TClientDataSet reloaded;
    reloaded.LoadFromFile(target);
    ASSERT_TRUE(GoToId(reloaded, 2));
    EXPECT_EQ(reloaded.FieldByName("NAME").AsString(), QStringLiteral("Глеб"));
    EXPECT_EQ(reloaded.RecordCount(), 3);
  }
}

TEST_F(MainFormTest, SavedNestedAndBlobFilesOpenAgain) {
  // ID, LINES (nested: Q), DATA (a blob without sub-type), NAME after the
  // nested field.
  tabulon::testing::DatasetColumns c;
  c.script.Column("ID", 0x10004);
  c.script.Column("LINES", 0x50E0001);
  c.script.Column("Q", 0x10004);
  c.script.CloseLevel();
  c.script.Column("DATA", 0x4B0004);
  c.String("NAME", 10);
  c.script.CloseLevel();
  // Bytes that are easily spoiled on the way: a zero that would end a C string, 0xFF that is not
  // valid UTF-8, and a quote and a less-than sign that are markup in XML.
  const std::vector<uint8_t> blob = {0, 1, 0xFF, '"', '<'};
  // A row is written in column order, so the two inner rows come right after the nested field. The
  // values that follow them without a new Row() belong to the outer row again: its DATA and NAME.
  c.script.Row().Value(Bytes<int32_t>(1)).NestedCount(2, 2);
  c.script.Row().Value(Bytes<int32_t>(10));
  c.script.Row().Value(Bytes<int32_t>(11));
  c.script.Value(blob).Value(Text("one"));
  // The second row covers the empty cases: no inner rows, and a blank DATA that must come back as
  // null rather than as an empty value.
  c.script.Row().Value(Bytes<int32_t>(2)).NestedCount(0, 0).Blank().Value(Text("two"));
  const QString source = WriteFile(QStringLiteral("nested.cds"), PacketOf(c.script));

  // The source is opened anew on each pass, because the pass before left the form on its saved
  // copy.
  for (const char* name : {"saved.xml", "saved.cds"}) {
    SCOPED_TRACE(name);
    OpenThroughToolbar(source);
    ASSERT_TRUE(form_.CDS.Active());
    const QString target = dir_.filePath(QString::fromLatin1(name));
    SaveThroughToolbar(target);
    ASSERT_NO_THROW(form_.OpenFile(target));
    ASSERT_TRUE(form_.CDS.Active());
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Просмотр файлов: ") + target);
    EXPECT_EQ(Ids(form_.CDS), (std::vector<int>{1, 2}));
    ASSERT_TRUE(GoToId(form_.CDS, 1));
    EXPECT_EQ(form_.CDS.FieldByName("NAME").AsString(), QStringLiteral("one"));
    // The cast to a reference throws if DATA did not come back as a blob field. The length 5 is
    // given because the first byte is zero.
    EXPECT_EQ(dynamic_cast<db::TBlobField&>(form_.CDS.FieldByName("DATA")).AsBytes(),
              QByteArray(reinterpret_cast<const char*>(blob.data()), 5));
    ASSERT_TRUE(GoToId(form_.CDS, 2));
    EXPECT_TRUE(form_.CDS.FieldByName("DATA").IsNull());
  }
}

TEST_F(MainFormTest, SaveWithoutFileWritesNothingAndReportsNothing) {
  const QString target = dir_.filePath(QStringLiteral("nothing.cds"));
  // Calls the handler directly, since click() does nothing on a disabled button. The next line
  // tries the button itself, with an answer ready that a dialog would have accepted.
  form_.ToolButton1Click();  // even when reached past the disabled button
  SaveThroughToolbar(target);
  EXPECT_TRUE(requests_.empty()) << "no dialog";
  EXPECT_TRUE(hints_.empty()) << "no \"saved\" alert";
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(MainFormTest, DeleteAsksAndTheSavedFileLacksTheRow) {
  OpenThroughToolbar(file_);
  QStringList asked;
  bool ok = false;
  // Answers the question while the modal dialog runs. `ok` is captured by reference, so changing
  // it between the two key presses turns the answer from no to yes.
  services::ScopedModalResponder responder([&](QDialog& dialog) {
    auto& form = dynamic_cast<services::TConfirmForm1&>(dialog);
    asked.append(form.LabelText()->text());
    (ok ? form.BtnOk() : form.BtnNo())->click();
  });
  form_.zkDBGrid1->setFocus();
  QTest::keyClick(form_.zkDBGrid1, Qt::Key_Delete);
  EXPECT_EQ(form_.CDS.RecordCount(), 3) << "answered no";
  ok = true;
  QTest::keyClick(form_.zkDBGrid1, Qt::Key_Delete);
  EXPECT_EQ(asked, (QStringList{"Вы хотите удалить запись?", "Вы хотите удалить запись?"}));
  EXPECT_EQ(form_.CDS.RecordCount(), 2);
  // The row deleted was the first, with ID 2; the cursor is then on the next one, now record 1 of
  // 2, and the saved file holds IDs 3 and 1.
  EXPECT_EQ(StatusText(), QStringLiteral("1:2"));

  const QString target = dir_.filePath(QStringLiteral("fewer.cds"));
  SaveThroughToolbar(target);
  db::TClientDataSet reloaded;
  reloaded.LoadFromFile(target);
  EXPECT_EQ(Ids(reloaded), (std::vector<int>{3, 1}));
}

TEST_F(MainFormTest, BadFileRaisesAndLeavesTheDatasetClosed) {
  // A good file is opened first; without it a form that failed to close the old data would look
  // the same as one that never had any.
  OpenThroughToolbar(file_);
  const QString bad = WriteFile(QStringLiteral("bad.cds"), "not a data packet");
  EXPECT_ANY_THROW(form_.OpenFile(bad));
  EXPECT_FALSE(form_.CDS.Active());
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("Просмотр файлов:")) << "the file named before is closed";
  EXPECT_EQ(StatusText(), QString());
  EXPECT_FALSE(form_.ToolButton1->isEnabled());
}

// A file with the widest 8-byte integers, a float money value and decimal
// values with DECIMALS (one of them money) shows every number whole and
// with its decimals.
TEST_F(MainFormTest, NumbersShowWholeAndWithTheirDecimals) {
  // LOW and HIGH are the limits of a signed 64-bit integer. A detour through a double would show:
  // it would round HIGH up to 9223372036854775808. FEE gives no DECIMALS, so its "3,00" must come
  // from its money sub-type, while AMOUNT gets "12,50" from DECIMALS="2".
  const QString numbers =
      WriteFile(QStringLiteral("numbers.xml"),
                R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                R"(<FIELD attrname="LOW" fieldtype="i8"/><FIELD attrname="HIGH" fieldtype="i8"/>)"
                R"(<FIELD attrname="PRICE" fieldtype="r8" SUBTYPE="Money"/>)"
                R"(<FIELD attrname="AMOUNT" fieldtype="fixed" DECIMALS="2" WIDTH="10"/>)"
                R"(<FIELD attrname="FEE" fieldtype="fixed" SUBTYPE="Money" WIDTH="8"/>)"
                R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)"
                R"(<ROW LOW="-9223372036854775808" HIGH="9223372036854775807" PRICE="12.5" AMOUNT="12.5" FEE="3"/>)"
                R"(</ROWDATA></DATAPACKET>)");
  OpenThroughToolbar(numbers);
  ASSERT_TRUE(form_.CDS.Active());
  TzkDBGrid& grid = *form_.zkDBGrid1;
  const struct {
    const char* field;
    const char* text;
  } cells[] = {{"LOW", "-9223372036854775808"},
               {"HIGH", "9223372036854775807"},
               {"PRICE", "12,50"},
               {"AMOUNT", "12,50"},
               {"FEE", "3,00"}};
  // Stops the test on a different column count, as the loop below indexes `cells` by column.
  ASSERT_EQ(grid.Columns().Count(), static_cast<int>(std::size(cells)));
  for (int i = 0; i < grid.Columns().Count(); ++i) {
    const auto& c = cells[i];
    SCOPED_TRACE(c.field);
    const vcl::TColumn* column = grid.Columns()[i];
    ASSERT_EQ(column->FieldName(), QString::fromLatin1(c.field));
    EXPECT_EQ(column->Field()->DisplayText(), QString::fromLatin1(c.text));
    // `i` counts data columns from 0, so the indicator and title offsets are added to reach the
    // first record's cell.
    const QRect cell = grid.CellRect(i + grid.IndicatorOffset(), grid.TitleOffset());
    // Measured in the column's own font against the cell less its text margins; wider text would
    // be cut when drawn.
    EXPECT_LE(QFontMetrics(column->Font().font).horizontalAdvance(column->Field()->DisplayText()),
              cell.width() - grid.CellTextMargins())
        << "drawn whole";
  }
}

// A column of a type class the engine keeps without a field type of its
// own (here class 19) has no field in the viewer; its column stays in its
// place with its title.
TEST_F(MainFormTest, AColumnOfATypeTheViewerCannotShowKeepsItsTitle) {
  tabulon::testing::DatasetColumns c;
  c.script.Column("ID", 0x10004);
  c.script.Column("ODD", 0x130004);
  c.String("NAME", 10);
  c.script.CloseLevel();
  // NAME follows the unknown value, so reading "one" below shows that the value was passed over at
  // its right length.
  c.script.Row().Value(Bytes(int32_t{1})).Value(Bytes(uint32_t{0xDEADBEEF})).Value(Text("one"));
  const QString odd = WriteFile(QStringLiteral("odd.cds"), PacketOf(c.script));

  OpenThroughToolbar(odd);
  ASSERT_TRUE(form_.CDS.Active());
  const vcl::TDBGridColumns& columns = form_.zkDBGrid1->Columns();
  ASSERT_EQ(columns.Count(), 3);
  EXPECT_EQ(columns[0]->Title().Caption(), "ID");
  EXPECT_EQ(columns[1]->Title().Caption(), "ODD");
  EXPECT_EQ(columns[1]->Field(), nullptr);
  EXPECT_EQ(columns[2]->Title().Caption(), "NAME");
  EXPECT_EQ(columns[2]->Field()->DisplayText(), "one");
}

// Pixels of `area` that differ from its top-left pixel: what was drawn there.
int DrawnPixels(const QImage& image, const QRect& area) {
  // Clipped to the image, because pixel() must not be asked for a point outside it.
  const QRect r = area.intersected(image.rect());
  // The corner pixel stands for the background, so the area must be chosen with nothing drawn in
  // that corner.
  const QRgb background = image.pixel(r.topLeft());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) != background;
  return n;
}

TEST_F(MainFormTest, ScreenshotShowsTitlesRowsAndStatus) {
  OpenThroughToolbar(file_);
  form_.CDS.Next();
  QApplication::processEvents();
  // Converted to one known format, so that pixel values compare as plain colours without
  // differences in transparency.
  const QImage image = form_.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = testing::ScreenshotPath("main_window.png");
  ASSERT_TRUE(image.save(path, "PNG"));
  std::cout << "screenshot: " << path.toStdString() << "\n";

  const qreal ratio = image.devicePixelRatio();
  // Turns a widget's rectangle into image pixels. At a ratio of 2, a rectangle at (10, 20) of 100
  // by 18 in the form becomes one at (20, 40) of 200 by 36.
  const auto in_form = [&](QWidget* widget, const QRect& r) {
    return QRect(widget->mapTo(&form_, r.topLeft()) * ratio, r.size() * ratio);
  };
  TzkDBGrid& grid = *form_.zkDBGrid1;
  EXPECT_EQ(StatusText(), QStringLiteral("2:3"));
  // An evenly filled area counts 0 pixels, so more than 10 means that something was drawn there.
  // Grid row 0 below is the title row and row 3 the third record.
  EXPECT_GT(DrawnPixels(image, in_form(form_.DBStatusLabel, form_.DBStatusLabel->rect())), 10) << "\"2:3\"";
  EXPECT_GT(DrawnPixels(image, in_form(grid.viewport(), grid.CellRect(2, 0))), 10) << "the NAME title";
  EXPECT_GT(DrawnPixels(image, in_form(grid.viewport(), grid.CellRect(2, 3))), 10) << "\"Вера\"";
  EXPECT_GT(DrawnPixels(image, in_form(form_.ToolButton2, form_.ToolButton2->rect())), 10) << "the open image";
}

// The grid's layout of an earlier run: its options take effect when the
// window is made, before any file is open; its column records find no
// column then and are skipped. At exit the columns of the file then open
// are saved.
TEST_F(MainFormTest, TheGridLayoutAppliesItsOptionsBeforeAFileIsOpen) {
  // The file is named after the form's class and the grid's name, joined by a dot. "Grids/" is
  // appended directly, so the folder path must end in a separator.
  const QString layout = services::GetAppDataFolder() + QStringLiteral("Grids/TMainForm.zkDBGrid1.ini");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(layout).absolutePath()));
  {
    QFile file(layout);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("StrippedRows=5\r\nColumn000= Field=NAME,Width=250\r\n");
  }
  {
    // A second form is needed because the fixture's own was built before this layout file was
    // written. The inner block ends its life before the file is read again, since the layout is
    // saved when the form goes.
    TMainForm form;
    EXPECT_EQ(form.zkDBGrid1->StrippedRows(), 5);
    EXPECT_EQ(form.zkDBGrid1->Columns().Count(), 0);
    form.CDS.LoadFromFile(file_);
    ASSERT_EQ(form.zkDBGrid1->Columns().Count(), 3);
    // Column 1 is NAME, the one the layout gives a width of 250; its record was skipped while
    // there were no columns and is not applied later.
    EXPECT_NE(form.zkDBGrid1->Columns()[1]->Width(), 250) << "the file's columns keep their own widths";
  }
  QFile file(layout);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  // The option survives the round trip, while the single NAME record is replaced by records for
  // the opened file's columns, numbered from 000 for ID to 002 for NOTE.
  EXPECT_TRUE(text.startsWith(QStringLiteral("StrippedRows=5\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nColumn000= Field=ID,"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nColumn002= Field=NOTE,"))) << text.toStdString();
}

}  // namespace
}  // namespace tabulon::viewer
