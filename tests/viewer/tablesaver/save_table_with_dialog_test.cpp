// Saving a grid's table to a file: each of the thirteen dialog entries
// routed to its writer with its flags, the unavailable formats and writer
// errors shown with the picker back, the unknown extension, the stored
// entry and name (also after a failure), the default column set stored
// only after success, the names the writer gave back in the titles, the
// run without a dialog, the checks before the picker, and the result
// viewers.
#include "viewer/tablesaver/save_table_with_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include "platform/db/field.h"
#include "platform/dbctrls/db_grid.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/rtl/ini_file.h"
#include "platform/vcl/file_dialog.h"
#include "services/gui/modal_form.h"
#include "services/gui/shell_open.h"
#include "tests/support/qt/qt_print.h"
#include "tests/viewer/tablesaver/tablesaver_fixture.h"
#include "viewer/columns/save_table_get_columns_form.h"
#include "viewer/tablesaver/result_viewers.h"

namespace tabulon::viewer {
namespace {

using Rig = tabulon::testing::GridRig<vcl::TDBGrid>;
using testing::AlertLog;
using testing::FakeWriters;
using testing::MessageLog;
using testing::WriterCall;

// Drives SaveTableWithDialog from the file dialog to the written file with the user's part played
// by responders. SaveRig answers the save dialog from the answer member, accepts the first picker
// and cancels later ones, and records pickers, writer calls, messages and opened results for the
// tests to compare. The writers are fakes except in the test that makes real files. The id below
// keys both the stored dialog settings and the default column set, so tests find them through it.
const QString kId = QStringLiteral("TTestForm.Grid1");
const QString kCannotSave = QStringLiteral("Не могу сохранить данные\r\rСообщение: ");

// What the picker showed each time it came up.
struct PickerSeen {
  // The defaults let a case name only the flags it expects to be set; an empty pair of braces
  // means none of the four format flags.
  bool native_dbf = false, fox_pro = false, txt_bde = false, xls_ole = false;
  bool show_result = false;
  int version = 0;
};

// The save dialog answers with an entry and a name; the picker is accepted
// the first time and cancelled after that.
struct SaveRig : ::testing::Test {
  // Starts from cleared settings and a grid over three records. The second column gets a title
  // longer than ten characters, so that cutting it for a dBase table can be seen. The responders
  // and viewers capture this, which is why the destructor must put the previous ones back.
  SaveRig() : rig(3) {
    testing::ClearSettings();
    rig.grid.Columns()[1]->Title().SetCaption(QStringLiteral("Наименование товара"));
    rig.grid.setObjectName(QStringLiteral("Grid1"));
    previous_dialogs = vcl::SetFileDialogResponder(
        [this](const vcl::FileDialogRequest& request) -> std::optional<vcl::FileDialogAnswer> {
          requests.push_back(request);
          // Read when the dialog is shown, so a test sets answer before calling Save; an empty
          // answer cancels the dialog.
          return answer;
        });
    previous_viewers = SetResultViewers({.show_table = [this](const QString& f) { shown.push_back("table " + f); },
                                         .show_text = [this](const QString& f) { shown.push_back("text " + f); }});
  }
  ~SaveRig() override {
    vcl::SetFileDialogResponder(std::move(previous_dialogs));
    SetResultViewers(std::move(previous_viewers));
  }

  void Save(const QString& file_name = QString(), bool with_dialog = true) {
    services::ScopedModalFormResponder pickers([this](vcl::TForm& form) {
      auto* picker = dynamic_cast<TSaveTableGetColumnsForm*>(&form);
      ASSERT_NE(picker, nullptr);
      seen.push_back({picker->UseNativeDBF, picker->UseFoxPro, picker->UseTXTBDE, picker->UseXLSOle,
                      picker->CheckShowResult()->isChecked(), picker->EditVersion()->value()});
      // Only the first picker recorded in seen is accepted. After a failure the picker returns,
      // and leaving it cancelled then ends the save. A test that saves again has to clear seen
      // first, or its picker is cancelled at once.
      if (seen.size() == 1) picker->BtnOk()->click();
    });
    SaveTableWithDialog({.grid = &rig.grid, .dataset = nullptr}, kId, file_name, {.with_dialog = with_dialog});
  }
  [[nodiscard]] QString Stored(const QString& key) const {
    return vcl::TIniFile(testing::SettingsFile()).ReadString(QStringLiteral("TableSaverDirs"), kId + key, "<none>");
  }

  Rig rig;
  FakeWriters writers;
  MessageLog messages;
  std::optional<vcl::FileDialogAnswer> answer;
  std::vector<vcl::FileDialogRequest> requests;
  std::vector<PickerSeen> seen;
  QStringList shown;
  vcl::FileDialogResponder previous_dialogs;
  TResultViewers previous_viewers;
};

// The entry number alone does not decide the writer. Under entry 1 the extension does: "t" gets
// ".DBF" and goes to the bde writer, while "t.csv" goes to the text writer. Entries 3, 4 and 5 all
// take "t.dbf" but differ in table kind, flags or writer. The native writer gets level 7 and
// Paradox level 5.
TEST_F(SaveRig, EachEntryReachesItsWriter) {
  struct Case {
    int entry;
    const char* name;
    const char* writer;
    const char* file;  // what the writer got, under /tmp/out/
    int level;
    bool progress;
    const char* detail;  // the table kind, or the Excel way
    PickerSeen flags;
  };
  const Case cases[] = {
      {1, "t", "bde", "t.DBF", 0, true, "dbase", {}},
      {1, "t.csv", "text", "t.csv", 0, false, "", {}},
      {2, "t.db", "bde", "t.db", 5, true, "paradox", {}},
      {3, "t.dbf", "bde", "t.dbf", 0, true, "dbase", {}},
      {4, "t.dbf", "bde", "t.dbf", 0, true, "foxpro", {.fox_pro = true}},
      {5, "t.dbf", "dbf", "t.dbf", 7, true, "", {.native_dbf = true}},
      {5, "t", "dbf", "t.dbf", 7, true, "", {.native_dbf = true}},
      {6, "t.txt", "text", "t.txt", 0, true, "", {}},
      {7, "t.txt", "bde", "t.txt", 0, true, "ascii", {.txt_bde = true}},
      {8, "t.xls", "excel", "t.xls", 0, true, "pack", {}},
      {9, "t.xlsx", "excel", "t.xlsx", 0, true, "ole", {.xls_ole = true}},
      {10, "t.doc", "word", "t.doc", 0, true, "", {}},
      {11, "t.csv", "text", "t.csv", 0, false, "", {}},
      {12, "t.xml", "cds", "t.xml", 0, true, "", {}},
      {13, "t.cds", "cds", "t.cds", 0, true, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entry << " " << c.name);
    // The logs belong to the fixture, so they are emptied for each case; seen in particular must
    // be empty for the picker to be accepted.
    writers.calls.clear();
    messages.texts.clear();
    seen.clear();
    answer = vcl::FileDialogAnswer(QStringLiteral("/tmp/out/") + QString::fromUtf8(c.name), c.entry);
    Save();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].native_dbf, c.flags.native_dbf);
    EXPECT_EQ(seen[0].fox_pro, c.flags.fox_pro);
    EXPECT_EQ(seen[0].txt_bde, c.flags.txt_bde);
    EXPECT_EQ(seen[0].xls_ole, c.flags.xls_ole);
    // With the dialog the picker comes up with show-result checked; the run without a dialog
    // leaves it unchecked.
    EXPECT_TRUE(seen[0].show_result);
    ASSERT_EQ(writers.calls.size(), 1U);
    const WriterCall& call = writers.calls[0];
    EXPECT_EQ(call.writer, QString::fromUtf8(c.writer));
    EXPECT_EQ(call.file_name, QStringLiteral("/tmp/out/") + QString::fromUtf8(c.file));
    EXPECT_EQ(call.level, c.level);
    EXPECT_EQ(call.progress, c.progress);
    EXPECT_EQ(call.detail, QString::fromUtf8(c.detail));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
    // A successful save ends the loop, so the picker must not come back.
    EXPECT_EQ(seen.size(), 1U);
  }
}

// Text writers get pairs of field name and title, such as NAME=Наименование товара, while the
// dBase writer gets the title alone.
TEST_F(SaveRig, TextWritersTakeThePickersColumnList) {
  answer = vcl::FileDialogAnswer(QStringLiteral("/tmp/out/t.txt"), 6);
  Save();
  ASSERT_EQ(writers.calls.size(), 1U);
  EXPECT_EQ(writers.calls[0].delimiter, QString()) << "the file writer picks it by extension";
  // Guards the index below; a short list would otherwise be read past its end.
  ASSERT_GE(writers.calls[0].titles.size(), 2);
  EXPECT_EQ(writers.calls[0].titles[1], QStringLiteral("NAME=Наименование товара"));
}

// Entry 1 leaves the format to the extension, and ".pdf" matches no writer. The message names it
// in upper case, and the two pickers seen are the accepted one and the one shown again.
TEST_F(SaveRig, UnknownExtensionIsNamedAndThePickerComesBack) {
  answer = vcl::FileDialogAnswer(QStringLiteral("/tmp/out/t.pdf"), 1);
  Save();
  EXPECT_TRUE(writers.calls.empty());
  EXPECT_EQ(messages.texts,
            QStringList{QStringLiteral("Не знаю способов сохранить в таблице указанного формата: .PDF")});
  EXPECT_EQ(seen.size(), 2U);
  EXPECT_FALSE(QFileInfo::exists(DefaultColumnSetFile(kId))) << "no column set without a written file";
}

TEST_F(SaveRig, EntryAndNameAreStoredEvenWhenTheExportFails) {
  // The fake writer still records its call before failing, so the state during the export can be
  // checked below.
  writers.fail = true;
  answer = vcl::FileDialogAnswer(QStringLiteral("/tmp/out/t.cds"), 13);
  Save();
  EXPECT_EQ(messages.texts, QStringList{kCannotSave + QStringLiteral("диск полон")});
  EXPECT_EQ(seen.size(), 2U);
  ASSERT_EQ(writers.calls.size(), 1U);
  // Noted by the fake while it ran, whereas the next line looks at the dataset after the save, so
  // the pair shows controls disabled for the export and enabled again despite the error.
  EXPECT_TRUE(writers.calls[0].controls_disabled) << "the grid does not follow the walk";
  EXPECT_FALSE(rig.dataset->ControlsDisabled()) << "given back after the error";
  EXPECT_EQ(Stored(QStringLiteral(".filter")), QStringLiteral("13"));
  // The .dir key holds the whole file name, not only the folder. The next dialog takes its file
  // name from it and its initial folder, /tmp/out, from the path part.
  EXPECT_EQ(Stored(QStringLiteral(".dir")), QStringLiteral("/tmp/out/t.cds"));
  EXPECT_FALSE(QFileInfo::exists(DefaultColumnSetFile(kId)));
  EXPECT_TRUE(shown.isEmpty());

  // The next dialog starts where this one ended.
  requests.clear();
  // The second dialog is cancelled, since only its request matters; no picker follows, so seen
  // need not be cleared.
  answer.reset();
  Save();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].filter_index, 13);
  EXPECT_EQ(requests[0].file_name, QStringLiteral("/tmp/out/t.cds"));
  EXPECT_EQ(requests[0].initial_dir, QStringLiteral("/tmp/out"));
}

// The writer can change the column titles it was given, and the stored set must hold the changed
// ones. The call log kept the title as it was passed in, so both forms can be compared.
TEST_F(SaveRig, SuccessStoresTheColumnSetWithTheWritersNames) {
  answer = vcl::FileDialogAnswer(QStringLiteral("/tmp/out/t.dbf"), 5);
  Save();
  ASSERT_EQ(writers.calls.size(), 1U);
  EXPECT_TRUE(writers.calls[0].controls_disabled);
  EXPECT_FALSE(rig.dataset->ControlsDisabled());
  EXPECT_EQ(writers.calls[0].titles[1], QStringLiteral("Наименование товара"));
  // The dBase fake cut the names; the stored set holds what the table got.
  const QStringList lines = LoadColumnSetFile(DefaultColumnSetFile(kId)).Text().split(QStringLiteral("\r\n"));
  // Ten letters are left of the title: "Наименование товара" became "Наименован". The check on the
  // next line makes sure that the full form is gone.
  EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("Наименован"))) << lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("Наименование товара")));
  EXPECT_EQ(shown, QStringList{QStringLiteral("table /tmp/out/t.dbf")});
}

// Text goes to the text viewer and XML to the table viewer; CSV uses neither and is opened once
// through the shell.
TEST_F(SaveRig, ResultViewersByFormat) {
  struct Case {
    int entry;
    const char* name;
    const char* shown;
    int shell_opens;
  };
  const Case cases[] = {
      {6, "t.txt", "text /tmp/out/t.txt", 0},
      {12, "t.xml", "table /tmp/out/t.xml", 0},
      {11, "t.csv", "", 1},
  };
  for (const Case& c : cases) {
    shown.clear();
    seen.clear();
    int opens = 0;
    // The opener counts into a local of this pass, so the previous one is put back before the pass
    // ends.
    const services::ShellOpener previous = services::SetShellOpener([&](const services::ShellOpenRequest&) {
      ++opens;
      return services::kShellOpenOk;
    });
    answer = vcl::FileDialogAnswer(QStringLiteral("/tmp/out/") + QString::fromUtf8(c.name), c.entry);
    Save();
    services::SetShellOpener(previous);
    EXPECT_EQ(shown.join('|'), QString::fromUtf8(c.shown)) << c.name;
    EXPECT_EQ(opens, c.shell_opens) << c.name;
  }
}

// The name is used as given, with no extension added, and goes to the native dBase writer at level
// 5, where dialog entry 5 asks for level 7. The column set is stored here too, although nobody saw
// the picker.
TEST_F(SaveRig, WithoutTheDialogTheColumnsAreWrittenAtOnce) {
  Save(QStringLiteral("/tmp/out/plain"), false);
  EXPECT_TRUE(requests.empty()) << "no save dialog";
  EXPECT_TRUE(seen.empty()) << "no picker shown";
  ASSERT_EQ(writers.calls.size(), 1U);
  EXPECT_EQ(writers.calls[0].writer, QStringLiteral("dbf"));
  EXPECT_EQ(writers.calls[0].file_name, QStringLiteral("/tmp/out/plain"));
  EXPECT_EQ(writers.calls[0].level, 5) << "the version edit's default for a name without extension";
  EXPECT_EQ(writers.calls[0].titles.size(), rig.grid.Columns().Count());
  EXPECT_TRUE(shown.isEmpty()) << "show-result unchecked";
  EXPECT_TRUE(QFileInfo::exists(DefaultColumnSetFile(kId)));
}

// Two failures and two pickers: the silent run fails, the picker appears and is accepted, the
// second run fails, and the picker that comes back is cancelled.
TEST_F(SaveRig, WithoutTheDialogAFailureShowsThePicker) {
  writers.fail = true;
  Save(QStringLiteral("/tmp/out/t.xml"), false);
  EXPECT_EQ(messages.texts, QStringList(2, kCannotSave + QStringLiteral("диск полон")));
  ASSERT_EQ(seen.size(), 2U) << "shown again (and accepted once more by the responder), then cancelled";
  EXPECT_FALSE(seen[0].show_result);
}

// Each case breaks one condition and must end with a single message, before a picker is shown or a
// writer is called.
TEST_F(SaveRig, ChecksBeforeThePicker) {
  struct Case {
    const char* what;
    bool close_dataset;
    bool dataset_only;
    const char* name;  // given without the dialog when not empty
    const char* message;
  };
  const Case cases[] = {
      {"closed", true, false, "", "Таблица не открыта."},
      {"no grid", false, true, "", "Не определена сетка."},
      {"blank name", false, false, "   ", "Не указано, где сохранять таблицу!"},
  };
  for (const Case& c : cases) {
    messages.texts.clear();
    messages.captions.clear();
    seen.clear();
    if (c.close_dataset) rig.dataset->Close();
    answer = vcl::FileDialogAnswer(QStringLiteral("/tmp/out/t.cds"), 13);
    // Save always passes the grid and accepts the first picker, so this test calls
    // SaveTableWithDialog directly and only counts the forms that appear.
    services::ScopedModalFormResponder pickers([this](vcl::TForm&) { seen.push_back({}); });
    const QString name = QString::fromUtf8(c.name);
    // Three spaces are not an empty string, so the blank name case runs without the dialog and its
    // name has to be rejected by the save itself.
    const TSaveTableOptions options{.with_dialog = name.isEmpty()};
    if (c.dataset_only) {
      SaveTableWithDialog({.grid = nullptr, .dataset = rig.dataset.get()}, kId, name, options);
    } else {
      SaveTableWithDialog({.grid = &rig.grid, .dataset = nullptr}, kId, name, options);
    }
    // Opened again so that the following cases fail for their own reason and not because the table
    // is closed.
    if (c.close_dataset) rig.dataset->Open();
    EXPECT_EQ(messages.texts, QStringList{QString::fromUtf8(c.message)}) << c.what;
    EXPECT_EQ(messages.captions, QStringList{QStringLiteral("!")}) << c.what;
    EXPECT_TRUE(seen.empty()) << c.what;
    EXPECT_TRUE(writers.calls.empty()) << c.what;
  }
}

TEST_F(SaveRig, CancelledDialogStoresNothing) {
  answer.reset();
  Save();
  EXPECT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].filter_index, 1);
  // With the settings cleared at the start, a missing file shows that the cancelled dialog wrote
  // nothing at all. The filter index of 1 above is the start value when no entry is stored.
  EXPECT_FALSE(QFileInfo::exists(testing::SettingsFile()));
  EXPECT_TRUE(seen.empty());
}

// Through the real writers: a bare name without the dialog makes a level 5
// dBase table, the long title cut to the level's limit in the stored set;
// the CSV entry writes its text.
TEST_F(SaveRig, RealWritersMakeTheFiles) {
  const TExportWriters fakes = SetExportWriters(DefaultExportWriters());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString table = dir.filePath(QStringLiteral("plain"));
  Save(table, false);
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  {
    // The block closes the table before the CSV part begins; it is opened read-only because the
    // test only looks at it.
    db::TDbf dbf;
    dbf.TableName = table;
    dbf.ReadOnly = true;
    dbf.Open();
    // The IV layout, not level 7 (without memos its header reads as 3).
    EXPECT_LT(dbf.OpenTableLevel(), 7);
    EXPECT_EQ(dbf.OpenLanguageID(), 38);
    EXPECT_EQ(dbf.RecordCount(), 3);
    ASSERT_EQ(dbf.Fields().Count(), rig.grid.Columns().Count());
    // Taken from the finished table and looked up in the stored column set further down, so the
    // test shows that the two agree without fixing how the title is shortened.
    const QString name = dbf.Fields()[1]->FieldName();
    EXPECT_LE(name.size(), 10);
    // Both tables are put on their first record before the values are compared, so the check does
    // not depend on where the export left the source.
    dbf.First();
    rig.dataset->First();
    EXPECT_EQ(dbf.Fields()[1]->AsString(), rig.Field("NAME").AsString());
    EXPECT_TRUE(LoadColumnSetFile(DefaultColumnSetFile(kId)).Text().contains(name));
  }

  const QString csv = dir.filePath(QStringLiteral("t.csv"));
  answer = vcl::FileDialogAnswer(csv, 11);
  seen.clear();
  Save();
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // Splitting on the line feed leaves an empty piece after the last row, which makes five with the
  // header and three records.
  EXPECT_EQ(lines.size(), 5) << "header, three rows, the end";
  EXPECT_TRUE(lines[0].startsWith("iD;")) << lines[0].toStdString();
  SetExportWriters(fakes);
}

TEST(SaveTableFilter, ThirteenEntriesInOrder) {
  const QStringList parts = TableSaverFilter().split('|');
  // Thirteen pairs of label and pattern. Entry n, counted from 1 as in the dialog's filter index,
  // has its label at 2(n - 1) and its pattern right after it.
  ASSERT_EQ(parts.size(), 26);
  EXPECT_EQ(parts[0], QStringLiteral("Все форматы (*.*)"));
  // Entry 5 takes places 8 and 9, entry 9 has its pattern at 17, and entry 13 has its label at 24.
  // A moved entry would send stored filter numbers to another format.
  EXPECT_EQ(parts[9], QStringLiteral("*.dbf"));
  EXPECT_EQ(parts[8], QStringLiteral("Файл DBF -встроенный драйвер TDBF (.dbf)"));
  EXPECT_EQ(parts[17], QStringLiteral("*.xls;*.xlsx"));
  EXPECT_EQ(parts[24], QStringLiteral("Файл TClientDataset (.cds)"));
}

}  // namespace
}  // namespace tabulon::viewer
