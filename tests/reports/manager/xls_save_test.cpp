// The workbook data module's fill: the template filled from a dataset and
// the variables, the target from the export name or the save dialog, the
// refusals, store templates through a temporary folder, failed runs.
#include <QDate>
#include <QDir>
#include <QJsonArray>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/workbook/workbook_template.h"
#include "reports/editor/repo_edit.h"
#include "reports/manager/xls_dm.h"
#include "services/core/unique_folder.h"
#include "tests/reports/manager/xls_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

using tabulon::testing::FileBytes;
using tabulon::testing::ReadWorkbook;
using tabulon::testing::WriteBytes;
using tabulon::testing::WriteTemplate;

// Decodes as UTF-8 because the Cyrillic texts take two bytes a letter; QLatin1String would turn
// each of those bytes into a character of its own.
QString U(const char* text) { return QString::fromUtf8(text); }

// A cell as [type, text], or an empty array when the cell is blank.
QJsonArray Cell(const QJsonObject& book, const char* coordinate) {
  // A missing key gives an undefined value, which toObject() and toArray() turn into empty ones,
  // so an absent cell or an absent "cells" object ends as an empty array. Reading at(1) of that
  // gives an empty string, so a comparison fails instead of crashing.
  return book.value(QStringLiteral("cells")).toObject().value(QLatin1String(coordinate)).toArray();
}

// Every test starts with a template on disk, a filled dataset and a variable list already joined
// to the data module, and without an export name, so a test that sets none gets the save dialog.
// What the module asks, announces or opens is recorded by the base fixture in dialogs_, hints_ and
// opened_, and dialog_answer_ is the name given back to it.
class XlsSaveTest : public tabulon::testing::XlsFixture {
 protected:
  void SetUp() override {
    XlsFixture::SetUp();
    // Cyrillic letters, brackets and an upper-case extension: the dialog tests expect this name
    // back unchanged in the proposed file name.
    template_ = Path(QStringLiteral("Ведомость[Склад].XLS"));
    WriteTemplate(template_);
    goods_ = Goods();
    dm_ = std::make_unique<TXLSDM>(nullptr);
    // The module gets a bare pointer and the fixture keeps the ownership;
    // DestroyedDatasetsAreForgotten relies on this to delete the dataset under the module.
    dm_->SetMasterDataset(goods_.get());
    // The list mixes four shapes: a text value, a value with a QVariant beside it (so 42 can
    // arrive as a number and not as text), a line without "=" and a line without a name. The last
    // two must not disturb a fill.
    variables_.Add(QStringLiteral("Title=Остатки на складе"));
    variables_.AddObject(QStringLiteral("Count=42"), TVarListObject{QVariant(42)});
    variables_.Add(QStringLiteral("NoValue"));
    variables_.Add(QStringLiteral("=nameless"));
    dm_->VarList = &variables_;
  }

  std::unique_ptr<db::TClientDataSet> goods_;
  // Declared after goods_, so it is destroyed before the dataset it points to.
  std::unique_ptr<TXLSDM> dm_;
  TVarStrings variables_;
  QString template_;
};

TEST_F(XlsSaveTest, FillsTheTemplateFromTheDatasetAndTheVariables) {
  // A set export name settles the target, so dialogs_ must stay empty below.
  dm_->ExportFilename = Path(QStringLiteral("out/Остатки.xls"));
  QDir().mkpath(Path(QStringLiteral("out")));
  // Starts with a wrong value, so the check of the result proves that SaveReport assigned it.
  QString result = QStringLiteral("stale");
  dm_->SaveReport(template_, result);

  EXPECT_EQ(result, dm_->ExportFilename);
  EXPECT_TRUE(dialogs_.empty());
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].message, U("Файл ") + result + U(" создан"));
  EXPECT_EQ(hints_[0].header, QStringLiteral(" "));
  EXPECT_EQ(hints_[0].seconds, -1);
  EXPECT_EQ(hints_[0].kind, services::TMsgDlgType::mtInformation);

  const QJsonObject book = ReadWorkbook(result);
  struct Expected {
    const char* cell;
    const char* type;  // empty: the cell is blank
    QString text;
  };
  // Row 3 holds the headings, rows 4 to 6 the three records and row 7 the total. The record in row
  // 6 has no quantity: B6 stays blank, yet D6 still gets its formula, with the row number moved
  // along. Whole numbers read back as "int" even in a column of fractions, as C6 shows next to C4
  // and C5. For D1, counting from 30 December 1899 makes 1 January 2024 day 45292.
  const Expected cases[] = {
      {"A1", "str", U("Остатки на складе")},
      {"B1", "int", QStringLiteral("42")},
      {"C1", "", QString()},
      // A date is the day's serial number; the template cell's style shows it.
      {"D1", "int", QString::number(QDate(1899, 12, 30).daysTo(QDate::currentDate()))},
      {"A3", "str", U("Наименование")},
      {"D3", "str", U("Сумма")},
      {"A4", "str", U("Болт")},
      {"B4", "int", QStringLiteral("3")},
      {"C4", "float", QStringLiteral("1.5")},
      {"D4", "str", QStringLiteral("=B4*C4")},
      {"A5", "str", U("Гайка")},
      {"B5", "int", QStringLiteral("10")},
      {"C5", "float", QStringLiteral("0.25")},
      {"D5", "str", QStringLiteral("=B5*C5")},
      {"A6", "str", U("Шайба")},
      {"B6", "", QString()},
      {"C6", "int", QStringLiteral("2")},
      {"D6", "str", QStringLiteral("=B6*C6")},
      {"A7", "str", U("Итого")},
  };
  for (const Expected& expected : cases) {
    SCOPED_TRACE(expected.cell);
    const QJsonArray cell = Cell(book, expected.cell);
    // Blank cells are settled first, because the size check below asks for a type and a text.
    if (*expected.type == '\0') {
      EXPECT_TRUE(cell.isEmpty()) << cell.at(1).toString().toStdString();
      continue;
    }
    // Stops here on a blank cell, where the two comparisons would only report empty strings.
    ASSERT_EQ(cell.size(), 2);
    EXPECT_EQ(cell.at(0).toString(), QLatin1String(expected.type));
    EXPECT_EQ(cell.at(1).toString(), expected.text);
  }
  // The total row moved below the records with its merged cells; its sum
  // still starts at the first record.
  EXPECT_TRUE(Cell(book, "D7").at(1).toString().startsWith(QStringLiteral("=SUM(D4:D")));
  // The list must hold exactly this range, so a merge left behind at the total's old row would
  // fail too.
  EXPECT_EQ(book.value(QStringLiteral("merged")).toArray(), QJsonArray{QStringLiteral("A7:B7")});
}

TEST_F(XlsSaveTest, TheTargetComesFromTheSaveDialog) {
  // File names are appended to this directly below, so the folder has to come with its closing
  // separator.
  const QString temp = services::GetTempFolder();
  // Ends in a slash because it is compared as it stands with the "lastdir" the module stores.
  const QString chosen = Path(QStringLiteral("chosen")) + QLatin1Char('/');
  QDir().mkpath(chosen);
  struct Case {
    const char* label;
    std::optional<QString> last_dir;  // none: no settings file
    QString answer;
    int filter_index;
    QString proposed;
    QString result;
  };
  // The filter index counts from 1, and 0 leaves the choice alone. With 0 or 1, "report" becomes
  // "report.xls"; with 2, the all files entry, it stays "report"; a typed "report.xlsx" keeps its
  // extension. The folder proposed is the remembered one, "last" and "last/" giving the same path,
  // or the temporary folder when there is no settings object or no stored value.
  const Case cases[] = {
      {"no settings file", std::nullopt, chosen + QStringLiteral("report"), 0, temp + U("Ведомость[Склад].XLS"),
       chosen + QStringLiteral("report.xls")},
      {"settings without the folder", QString(), chosen + QStringLiteral("report"), 1, temp + U("Ведомость[Склад].XLS"),
       chosen + QStringLiteral("report.xls")},
      {"the remembered folder", Path(QStringLiteral("last")), chosen + QStringLiteral("report.xlsx"), 0,
       Path(QStringLiteral("last/")) + U("Ведомость[Склад].XLS"), chosen + QStringLiteral("report.xlsx")},
      {"all files keep the name", Path(QStringLiteral("last/")), chosen + QStringLiteral("report"), 2,
       Path(QStringLiteral("last/")) + U("Ведомость[Склад].XLS"), chosen + QStringLiteral("report")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One module serves all the cases, so the records are emptied for the counts of one below to
    // hold in each pass.
    dialogs_.clear();
    hints_.clear();
    dialog_answer_ = c.answer;
    dialog_index_ = c.filter_index;
    // The first two cases share report.xls; a file left by the first would satisfy the existence
    // check of the second.
    QFile::remove(c.result);
    const QString ini_name = Path(QStringLiteral("reports.ini"));
    // The module stores the chosen folder in this file, and the next case must not find it there.
    QFile::remove(ini_name);
    std::unique_ptr<vcl::TIniFile> ini;
    if (c.last_dir) {
      ini = std::make_unique<vcl::TIniFile>(ini_name);
      // An empty folder writes no key at all, which makes the case of a settings file that has
      // never remembered one.
      if (!c.last_dir->isEmpty()) ini->WriteString(QStringLiteral("flexcel"), QStringLiteral("lastdir"), *c.last_dir);
    }
    // Null in the first case: the module has to manage without settings, both when proposing a
    // folder and when remembering it.
    dm_->Ini = ini.get();

    QString result;
    dm_->SaveReport(template_, result);

    ASSERT_EQ(dialogs_.size(), 1U);
    EXPECT_TRUE(dialogs_[0].save);
    EXPECT_EQ(dialogs_[0].file_name, c.proposed);
    // Pins the order of the two entries as well as their text, since the filter index in the cases
    // refers to it.
    EXPECT_EQ(dialogs_[0].filters, vcl::QtFileFilters(U("Файл Excel (*.xls)|*.xls|Все файлы (*.*)|*.*")));
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(QFileInfo::exists(c.result));
    ASSERT_EQ(hints_.size(), 1U);
    EXPECT_EQ(hints_[0].message, U("Файл ") + c.result + U(" создан"));
    if (ini) {
      // The folder of the answer replaces whatever was remembered, also when nothing was stored
      // before.
      EXPECT_EQ(ini->ReadString(QStringLiteral("flexcel"), QStringLiteral("lastdir"), QString()), chosen);
    }
  }
}

TEST_F(XlsSaveTest, ACancelledDialogWritesNothing) {
  vcl::TIniFile ini(Path(QStringLiteral("reports.ini")));
  // A remembered folder is stored first, so that the check below can tell an untouched value from
  // an overwritten one.
  ini.WriteString(QStringLiteral("flexcel"), QStringLiteral("lastdir"), Path(QStringLiteral("last/")));
  dm_->Ini = &ini;
  int need_data = 0;
  dm_->OnNeedData.Code = [&](vcl::TComponent*) { ++need_data; };
  // Listed after the settings have been written, so any later difference comes from SaveReport.
  const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

  // No dialog_answer_ is set in this test, which the fixture's dialog treats as a cancel.
  QString result = QStringLiteral("stale");
  dm_->SaveReport(template_, result);

  // An empty result is how the caller learns of the cancel; no exception is thrown.
  EXPECT_TRUE(result.isEmpty());
  EXPECT_EQ(dialogs_.size(), 1U);
  // The target is asked for before the data: a cancelled dialog must not cost the handler's work.
  EXPECT_EQ(need_data, 0);
  EXPECT_TRUE(hints_.empty());
  EXPECT_EQ(ini.ReadString(QStringLiteral("flexcel"), QStringLiteral("lastdir"), QString()),
            Path(QStringLiteral("last/")));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

  // Previewing a cancelled fill opens nothing.
  dm_->SaveAndPreviewReport(template_, result);
  EXPECT_TRUE(result.isEmpty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(XlsSaveTest, OnNeedDataGetsTheReportBeforeTheVariablesAreRead) {
  dm_->ExportFilename = Path(QStringLiteral("need.xls"));
  std::vector<vcl::TComponent*> senders;
  // With the line from SetUp the list ends up holding Title three times. A1 shows "заменено", the
  // last of them, so the list is read after the handler has returned and a later line replaces an
  // earlier one.
  dm_->OnNeedData.Code = [&](vcl::TComponent* sender) {
    senders.push_back(sender);
    variables_.Add(QStringLiteral("Title=из обработчика"));
    variables_.Add(QStringLiteral("Title=заменено"));
  };
  QString result;
  dm_->SaveReport(template_, result);
  ASSERT_EQ(senders.size(), 1U);
  // The sender is the report object, not the data module that owns the event.
  EXPECT_EQ(senders[0], dm_->FlexCelReport);
  EXPECT_EQ(Cell(ReadWorkbook(result), "A1").at(1).toString(), U("заменено"));
}

TEST_F(XlsSaveTest, MissingTemplatesAreRefused) {
  struct Case {
    const char* label;
    bool store;
    QString name;
    QString message;
  };
  const QString missing = Path(QStringLiteral("нет.XLS"));
  // A relative name belongs to the store, and lacking a store is a different message from lacking
  // the file. A full path is looked for on disk, and its message is the same with or without a
  // store.
  const Case cases[] = {
      {"relative without a store", false, QStringLiteral("RepoEdit\\A[B].XLS"),
       U("Указан неполный путь к файлу, но в приложении не найдено интерфейса доступа к внутренней файловой базе")},
      {"not in the store", true, QStringLiteral("RepoEdit\\A[B].XLS"), U("Файл RepoEdit\\A[B].XLS не найден.")},
      {"not on disk", false, missing, U("Файл ") + missing + U(" не найден.")},
      {"not on disk with a store", true, missing, U("Файл ") + missing + U(" не найден.")},
  };
  // With a target already set, a refusal cannot be confused with a cancelled dialog.
  dm_->ExportFilename = Path(QStringLiteral("never.xls"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The store is not passed to the module: it is found as long as it exists. Living for one pass
    // only, it is gone again for the next case.
    std::unique_ptr<tabulon::testing::TMemDBFiles> store;
    if (c.store) store = std::make_unique<tabulon::testing::TMemDBFiles>();
    QString result = QStringLiteral("stale");
    try {
      dm_->SaveReport(c.name, result);
      ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The result is cleared even when the call ends in an exception.
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dm_->ExportFilename));
  }
  EXPECT_TRUE(hints_.empty());
}

// A store template is extracted into a folder of its own in the temporary
// folder, which is gone after the call whether the fill worked or not.
TEST_F(XlsSaveTest, AStoreTemplateLeavesNoTemporaryFolder) {
  // A temporary folder of the test's own starts empty, so "nothing left behind" can be checked as
  // an empty listing.
  const QString temp = Path(QStringLiteral("tmp"));
  QDir().mkpath(temp);
  // The variable belongs to the whole process, so its value is kept here and put back at the end
  // for the tests that follow.
  const QByteArray old_tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.toLocal8Bit());
  struct Case {
    const char* label;
    QByteArray bytes;
    bool fills;
  };
  // The second case begins like a zip archive but has no valid content after it, so it fails while
  // being opened; the third is refused for its format. Both fail after the template has been
  // extracted, which is when a folder could be left over.
  const Case cases[] = {
      {"a workbook", FileBytes(template_), true},
      {"a damaged package", QByteArray("PK\x03\x04 not really"), false},
      {"a binary workbook", tabulon::testing::BinaryWorkbookBytes(), false},
  };
  tabulon::testing::TMemDBFiles store;
  const QString name = U("RepoEdit\\Ведомость[Склад].XLS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    store.Put(name, c.bytes);
    dm_->ExportFilename = Path(QStringLiteral("store.xls"));
    // The first case creates this file, and the failing ones after it expect it to be absent.
    QFile::remove(dm_->ExportFilename);
    QString result;
    bool failed = false;
    try {
      dm_->SaveReport(name, result);
    } catch (const vcl::Exception&) {
      failed = true;
    }
    EXPECT_EQ(failed, !c.fills);
    EXPECT_EQ(QFileInfo::exists(dm_->ExportFilename), c.fills);
    if (c.fills) {
      EXPECT_EQ(Cell(ReadWorkbook(result), "A4").at(1).toString(), U("Болт"));
    }
    // Hidden entries are listed too, so a leftover whose name starts with a dot is noticed.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  }
  // The dialog proposes the store template's own name, without its folder.
  store.Put(name, FileBytes(template_));
  // Clearing the export name brings the dialog back into play.
  dm_->ExportFilename.clear();
  dialog_answer_ = Path(QStringLiteral("from-store"));
  QString result;
  dm_->SaveReport(name, result);
  // A count of one also shows that the fills in the loop, which had an export name, asked nothing.
  ASSERT_EQ(dialogs_.size(), 1U);
  // Has to be evaluated while TMPDIR still points at the test's folder, as it did during the fill.
  EXPECT_EQ(dialogs_[0].file_name, services::GetTempFolder() + U("Ведомость[Склад].XLS"));
  EXPECT_EQ(result, Path(QStringLiteral("from-store.xls")));
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  // qgetenv gives an empty array for an unset variable, so empty means removing it again.
  if (old_tmpdir.isEmpty()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", old_tmpdir);
  }
}

// Store names are extracted below the temporary folder made for them:
// parts that would lead out of it are dropped.
TEST_F(XlsSaveTest, StoreNamesNeverLeadOutOfTheirFolder) {
  // Nested one level down so that a file escaping upwards still lands inside the test's folder,
  // where the three listings below can see it.
  const QString temp = Path(QStringLiteral("tmp/inner"));
  QDir().mkpath(temp);
  const QByteArray old_tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.toLocal8Bit());
  tabulon::testing::TMemDBFiles store;
  // Backslashes and slashes both separate parts. From a folder made inside tmp/inner, the first
  // name would climb two levels into tmp and the second one level into inner; the third has only
  // empty and "." parts, which must not spoil the path.
  const QString names[] = {U("..\\..\\Выход[Склад].XLS"), U("RepoEdit/../../Выход[Склад].XLS"),
                           U("./RepoEdit//Выход[Склад].XLS")};
  for (const QString& name : names) {
    SCOPED_TRACE(qPrintable(name));
    store.Put(name, FileBytes(template_));
    dm_->ExportFilename = Path(QStringLiteral("escape.xls"));
    QString result;
    dm_->SaveReport(name, result);
    // Dropping the parts must not lose the template: the store is still asked for the full name,
    // and the fill works.
    EXPECT_EQ(Cell(ReadWorkbook(result), "A4").at(1).toString(), U("Болт"));
    EXPECT_EQ(QDir(Path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("inner")});
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(dir_.path()).entryList({U("Выход*")}, QDir::AllEntries), QStringList());
  }
  if (old_tmpdir.isEmpty()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", old_tmpdir);
  }
}

// A fill that fails leaves the file it was to replace as it was; the
// engine's refusal of a binary workbook reaches the caller.
TEST_F(XlsSaveTest, AFailedFillKeepsThePreviousTarget) {
  struct Case {
    const char* label;
    QByteArray template_bytes;
    bool binary;
  };
  const Case cases[] = {
      {"a binary workbook", tabulon::testing::BinaryWorkbookBytes(), true},
      {"not a package", QByteArray("plain text, no workbook"), false},
  };
  const QString target = Path(QStringLiteral("previous.xls"));
  const QString bad = Path(QStringLiteral("bad.xls"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    hints_.clear();
    WriteBytes(target, "the previous result");
    WriteBytes(bad, c.template_bytes);
    dm_->ExportFilename = target;
    QString result = QStringLiteral("stale");
    // Handlers are tried in order, so the one for EWorkbookError has to stand before the wider
    // vcl::Exception, which would take it as well.
    bool binary_refused = false;
    try {
      dm_->SaveReport(bad, result);
      ADD_FAILURE() << "no exception";
    } catch (const workbook::EWorkbookError&) {
      binary_refused = true;
    } catch (const vcl::Exception&) {
    }
    // Only the binary workbook has to arrive as this exact type; for plain text any vcl::Exception
    // will do.
    if (c.binary) {
      EXPECT_TRUE(binary_refused);
    }
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(hints_.empty());
    EXPECT_EQ(FileBytes(target), QByteArray("the previous result"));
    // The wildcard and the hidden files would show a half-written neighbour named after the
    // target.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("previous*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("previous.xls")});
  }
}

TEST_F(XlsSaveTest, ATemplateIsFoundWhateverItsExtensionsCase) {
  const QString saved = Path(QStringLiteral("Низ[Склад].xls"));
  // Only the lower-case name is left on disk, so the request below cannot match it letter for
  // letter.
  ASSERT_TRUE(QFile::rename(template_, saved));
  dm_->ExportFilename = Path(QStringLiteral("lower.xls"));
  QString result;
  dm_->SaveReport(Path(QStringLiteral("Низ[Склад].XLS")), result);
  EXPECT_EQ(result, dm_->ExportFilename);
  EXPECT_EQ(Cell(ReadWorkbook(result), "A4").at(1).toString(), U("Болт"));
}

TEST_F(XlsSaveTest, TheTemplateMayBeItsOwnTarget) {
  // The template has to be read completely before its file is replaced; A6, from the last record,
  // shows that the fill got to the end.
  dm_->ExportFilename = template_;
  QString result;
  dm_->SaveReport(template_, result);
  EXPECT_EQ(result, template_);
  EXPECT_EQ(Cell(ReadWorkbook(template_), "A6").at(1).toString(), U("Шайба"));
}

TEST_F(XlsSaveTest, SaveAndPreviewOpensTheFilledWorkbook) {
  dm_->ExportFilename = Path(QStringLiteral("preview.xls"));
  QString result;
  dm_->SaveAndPreviewReport(template_, result);
  EXPECT_EQ(result, dm_->ExportFilename);
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(opened_[0].file_name, result);
  EXPECT_EQ(opened_[0].show_mode, services::ShellShowMode::kNormal);
}

TEST_F(XlsSaveTest, DestroyedDatasetsAreForgotten) {
  auto detail = Goods();
  dm_->SetDetailDataset(detail.get());
  detail.reset();
  // Only the role of the deleted dataset is cleared; the master stays.
  EXPECT_EQ(dm_->DetailDataset(), nullptr);
  EXPECT_EQ(dm_->MasterDataset(), goods_.get());
  // The same dataset as both: both are cleared.
  dm_->SetDetailDataset(goods_.get());
  goods_.reset();
  EXPECT_EQ(dm_->MasterDataset(), nullptr);
  EXPECT_EQ(dm_->DetailDataset(), nullptr);
  // A fill without datasets adds no tables: a template without rows works.
  const QString plain = Path(QStringLiteral("plain.xls"));
  // With "-c" the script's first argument is sys.argv[1], here the path to write. The exit code is
  // asserted because without the workbook the rest would fail for a misleading reason.
  ASSERT_EQ(tabulon::testing::RunProgram(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.active['A1'] = '<#Title>'\n"
                                "wb.save(sys.argv[1])\n"),
                 plain})
                .exit_code,
            0);
  dm_->ExportFilename = Path(QStringLiteral("plain-out.xls"));
  QString result;
  dm_->SaveReport(plain, result);
  // The variables are still filled in when there is no dataset at all.
  EXPECT_EQ(Cell(ReadWorkbook(result), "A1").at(1).toString(), U("Остатки на складе"));
}

}  // namespace
}  // namespace tabulon::reports
