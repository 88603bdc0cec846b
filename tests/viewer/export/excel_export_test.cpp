// The Excel export, both ways: workbooks read back by python3 openpyxl
// (".xlsx") and xlrd (".xls", also under a ".xlsx" name), every step's
// failure marked with its name while the old target survives and no
// temporary text stays, too many rows refused, the progress each way
// reports, and the opener called once when the result is shown.
#include <gtest/gtest.h>

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tabulon/engine/type_words.h"
#include "platform/db/data_set.h"
#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "tests/platform/office/office_test_support.h"
#include "tests/viewer/export/export_fixtures.h"
#include "viewer/export/excel_export.h"

namespace tabulon::viewer {
namespace {

namespace e = tabulon::engine;
using db::testing::FieldDesc;
using db::testing::TMemoryDataSet;
using office::testing::TFaultScript;
using office::testing::TOpenerRecorder;
using testing::FilesIn;
using testing::ReadFile;
using testing::WriteFile;

// ID i32, CODE string(24), AMOUNT currency, PRICE float, DAY date, AT time:
//   7  "007"                   12.5   3.25   2024-03-15  13:45:30
//   2  "12345678901234567890"  0.1    -1.5   1999-12-31  00:00:05
std::unique_ptr<TMemoryDataSet> MakeTypedTable() {
  // AMOUNT and PRICE are both floats; only the money subtype tells them apart, and the tests
  // expect a different number format for each.
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{
      FieldDesc("ID", e::kFldInt32), FieldDesc("CODE", e::kFldZString, 24),
      FieldDesc("AMOUNT", e::kFldFloat, 0, 0, e::kSubTypeMoney), FieldDesc("PRICE", e::kFldFloat),
      FieldDesc("DAY", e::kFldDate), FieldDesc("AT", e::kFldTime)});
  // Counts days with 1 January of year 1 as day 1, hence the + 1. For 1999-12-31 this gives
  // 730119, and for 2024-03-15 it gives 738960.
  auto day = [](int y, int m, int d) {
    return static_cast<int32_t>(QDate(y, m, d).toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1);
  };
  struct Row {
    int32_t id;
    const char* code;
    double amount, price;
    int32_t day, at_ms;
  };
  // Times are milliseconds since midnight: 13:45:30 is 49530 seconds, stored as 49530000, and 5000
  // is 00:00:05.
  const Row rows[] = {{7, "007", 12.5, 3.25, day(2024, 3, 15), ((13 * 60 + 45) * 60 + 30) * 1000},
                      {2, "12345678901234567890", 0.1, -1.5, day(1999, 12, 31), 5000}};
  for (const Row& r : rows) {
    // AddRow returns the row that the puts below fill. Fields are numbered from 1 in the order of
    // the descriptors above, so a field inserted there shifts these numbers.
    const int row = ds->AddRow();
    ds->PutValue<int32_t>(row, 1, r.id);
    ds->PutString(row, 2, r.code);
    ds->PutValue<double>(row, 3, r.amount);
    ds->PutValue<double>(row, 4, r.price);
    ds->PutValue<int32_t>(row, 5, r.day);
    ds->PutValue<int32_t>(row, 6, r.at_ms);
  }
  return ds;
}

// The progress with the wait window's text.
class TTextProgress : public testing::TRecordingProgress {
 public:
  // Keeps only the latest text, which is enough to check what the window showed at the end.
  void SetText(const QString& value) override { text = value; }
  QString text;
};

// Each test gets its own temporary folder (the export's temporary text
// goes there) and a target folder.
class ExcelExportTest : public ::testing::Test {
 protected:
  // Points the temporary folder at temp_, so whatever the export leaves there can be listed. The
  // fixture's own folders were created before this, with its members, and so are not affected.
  void SetUp() override {
    old_tmpdir_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp_.path().toUtf8());
  }
  // Put back before temp_ is removed, so later tests are not sent to a folder that no longer
  // exists.
  void TearDown() override { qputenv("TMPDIR", old_tmpdir_); }
  QString Target(const QString& name) const { return out_.filePath(name); }
  QStringList TemporaryFiles() const { return FilesIn(temp_.path()); }

 private:
  // Kept apart from the target's folder, so a saved workbook is never counted as a leftover
  // temporary file.
  QTemporaryDir temp_;
  QTemporaryDir out_;
  QByteArray old_tmpdir_;
};

// Chooses between the two ways of export: true drives Excel by automation, false builds the
// workbook through the model. The remaining options keep their defaults.
TExcelExportOptions Way(bool use_ole, bool show = false) {
  TExcelExportOptions options;
  options.use_ole = use_ole;
  options.show_result = show;
  return options;
}

// The error text of an export that must fail.
QString FailureOf(const std::function<void()>& run) {
  // Only vcl::Exception is turned into text. Any other type goes on to GoogleTest and fails the
  // test, and a run without an error is reported below and gives an empty string.
  try {
    run();
  } catch (const vcl::Exception& error) {
    return error.Message();
  }
  ADD_FAILURE() << "no error";
  return {};
}

TEST_F(ExcelExportTest, ModelWayReadsBackThroughOpenpyxl) {
  const QString target = Target(QStringLiteral("out.xlsx"));
  auto ds = MakeTypedTable();
  // No column list is given, so every field of the dataset becomes a column, in field order.
  SaveDataSetToExcel(target, *ds, nullptr, nullptr, Way(false));
  // The export closes the dataset it was given, so a caller who needs it afterwards has to open it
  // again.
  EXPECT_FALSE(ds->Active());
  EXPECT_TRUE(TemporaryFiles().isEmpty()) << TemporaryFiles().join(',').toStdString();
  // The script turns dates and times into ISO text because JSON has no type for them. That is why
  // DAY is expected with a midnight time after it.
  const auto python = testing::RunPython(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = {c.coordinate: [c.value if not hasattr(c.value, "isoformat") else c.value.isoformat(), c.number_format]
         for row in ws.iter_rows() for c in row}
print(json.dumps({"cells": cells, "bold": ws["A1"].font.b, "freeze": ws.freeze_panes,
                  "widths": {k: d.width for k, d in ws.column_dimensions.items()}}))
)"),
                                         {target});
  // Fatal, since without the script's output every check below would fail and hide the real error,
  // which is shown here.
  ASSERT_EQ(python.exit_code, 0) << python.err.toStdString();
  const QJsonObject book = QJsonDocument::fromJson(python.out).object();
  const QJsonObject cells = book[QStringLiteral("cells")].toObject();
  SCOPED_TRACE(python.out.toStdString());
  struct Cell {
    const char* name;
    QJsonValue value;
    const char* format;
  };
  // The two codes show why strings must be written as text: read as numbers, "007" would lose its
  // zeros and the 20-digit code would lose its last digits, since a double holds about 15 to 17.
  const Cell expected[] = {
      {"B2", QStringLiteral("007"), "@"},
      {"B3", QStringLiteral("12345678901234567890"), "@"},
      {"A2", 7, "0"},
      {"C2", 12.5, "#0.00"},
      {"C3", 0.1, "#0.00"},
      {"D3", -1.5, "#.###"},
      {"E2", QStringLiteral("2024-03-15T00:00:00"), "dd/mm/yyyy"},
      {"F2", QStringLiteral("13:45:30"), "HH:MM:SS"},
  };
  for (const Cell& c : expected) {
    const QJsonArray cell = cells[QLatin1String(c.name)].toArray();
    EXPECT_EQ(cell.at(0), c.value) << c.name;
    EXPECT_EQ(cell.at(1).toString(), QLatin1String(c.format)) << c.name;
  }
  EXPECT_EQ(cells[QStringLiteral("A1")].toArray().at(0).toString(), QStringLiteral("iD"));
  EXPECT_TRUE(book[QStringLiteral("bold")].toBool());
  // The pane is named by its first moving cell: A2 means that row 1 stays in place and no column
  // does.
  EXPECT_EQ(book[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
  const QJsonObject widths = book[QStringLiteral("widths")].toObject();
  // Column B holds the 20-digit code, so a width fitted to the content is at least 20, and the
  // short numbers in A need less.
  EXPECT_GE(widths[QStringLiteral("B")].toDouble(), 20.0);
  EXPECT_LT(widths[QStringLiteral("A")].toDouble(), widths[QStringLiteral("B")].toDouble());
}

// xlrd's view of an ".xls" file: values, number formats, bold, the pane.
const char kReadXls[] = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = book.sheet_by_index(0)
def cell(r, c):
    xf = book.xf_list[sh.cell_xf_index(r, c)]
    return [sh.cell_value(r, c), book.format_map[xf.format_key].format_str, bool(book.font_list[xf.font_index].bold)]
print(json.dumps({"cells": {xlrd.formula.cellname(r, c): cell(r, c) for r in range(sh.nrows) for c in range(sh.ncols)},
                  "frozen": [bool(sh.panes_are_frozen), sh.horz_split_pos, sh.vert_split_pos]}))
)";

// A cell as xlrd reads it: value, number format, bold.
struct Cell {
  const char* name;
  QJsonValue value;
  const char* format;
  bool bold;
};

// N is deduced from the array, so the table of expected cells can grow without a count to keep in
// step.
template <size_t N>
void ExpectCells(const QJsonObject& cells, const Cell (&expected)[N]) {
  for (const Cell& c : expected) {
    const QJsonArray cell = cells[QLatin1String(c.name)].toArray();
    // Text has to match exactly. Numbers get a small tolerance because a time is a fraction of a
    // day, which mostly has no exact binary form.
    if (c.value.isString()) {
      EXPECT_EQ(cell.at(0), c.value) << c.name;
    } else {
      EXPECT_NEAR(cell.at(0).toDouble(), c.value.toDouble(), 1e-9) << c.name;
    }
    EXPECT_EQ(cell.at(1).toString(), QLatin1String(c.format)) << c.name;
    EXPECT_EQ(cell.at(2).toBool(), c.bold) << c.name;
  }
}

TEST_F(ExcelExportTest, ModelWayToXlsReadsBackThroughXlrd) {
  const QString target = Target(QStringLiteral("out.xls"));
  auto ds = MakeTypedTable();
  SaveDataSetToExcel(target, *ds, nullptr, nullptr, Way(false));
  const auto python = testing::RunPython(QLatin1String(kReadXls), {target});
  ASSERT_EQ(python.exit_code, 0) << python.err.toStdString();
  SCOPED_TRACE(python.out.toStdString());
  const QJsonObject book = QJsonDocument::fromJson(python.out).object();
  const QJsonObject cells = book[QStringLiteral("cells")].toObject();
  // xlrd gives dates and times as Excel's raw numbers. 2024-03-15 is day 45366 counted from
  // 1899-12-30, and 13:45:30 is 49530 of 86400 seconds, about 0.57326.
  const Cell expected[] = {
      {"A1", QStringLiteral("iD"), "General", true},
      {"B2", QStringLiteral("007"), "@", false},
      {"A2", 7, "0", false},
      {"C2", 12.5, "#0.00", false},
      {"D3", -1.5, "#.###", false},
      {"E2", 45366, "dd/mm/yyyy", false},                               // 2024-03-15
      {"F2", (13 * 3600 + 45 * 60 + 30) / 86400.0, "HH:MM:SS", false},  // 13:45:30
  };
  ExpectCells(cells, expected);
  // Frozen, with one row above the split and no column to its left.
  EXPECT_EQ(book[QStringLiteral("frozen")].toArray(), QJsonArray({true, 1, 0}));
}

// This way formats whole columns, so the title A1 carries its column's "0", where the model way
// leaves "General". PRICE stays "General" here, while the model way gives it "#.###".
TEST_F(ExcelExportTest, AutomationWaySavesBiff8WhateverTheName) {
  const QString target = Target(QStringLiteral("report.xlsx"));
  auto ds = MakeTypedTable();
  // Stands by to record anything the export opens; the result was not asked to be shown, so the
  // list must stay empty.
  const TOpenerRecorder opener;
  SaveDataSetToExcel(target, *ds, nullptr, nullptr, Way(true));
  EXPECT_TRUE(opener.opened.isEmpty());
  EXPECT_TRUE(TemporaryFiles().isEmpty()) << TemporaryFiles().join(',').toStdString();
  // The first eight bytes of a compound file, the container of the old .xls format. The name ends
  // in .xlsx, so the content has to be checked and not the extension.
  EXPECT_TRUE(ReadFile(target).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
  const auto python = testing::RunPython(QLatin1String(kReadXls), {target});
  ASSERT_EQ(python.exit_code, 0) << python.err.toStdString();
  SCOPED_TRACE(python.out.toStdString());
  const QJsonObject book = QJsonDocument::fromJson(python.out).object();
  const QJsonObject cells = book[QStringLiteral("cells")].toObject();
  // The title row is bold whatever its columns' formats; strings are text.
  const Cell expected[] = {
      {"A1", QStringLiteral("iD"), "0", true},
      {"B1", QStringLiteral("CODE"), "@", true},
      {"A2", 7, "0", false},
      {"B2", QStringLiteral("007"), "@", false},
      {"B3", QStringLiteral("12345678901234567890"), "@", false},
      {"C2", 12.5, "#0.00", false},
      {"D3", -1.5, "General", false},
  };
  ExpectCells(cells, expected);
  EXPECT_EQ(book[QStringLiteral("frozen")].toArray(), QJsonArray({true, 1, 0}));
}

TEST_F(ExcelExportTest, ColumnsAreFoundByTheirFieldNames) {
  const QString target = Target(QStringLiteral("out.xlsx"));
  auto ds = MakeTypedTable();
  vcl::TStringList columns;
  // Each line is a field name, then "=" and the title to show. The order of the lines is the order
  // of the columns, whatever the order in the dataset.
  columns.Add(QStringLiteral("CODE=Код"));
  columns.Add(QStringLiteral("нет такого"));  // no field: a constant column
  columns.Add(QStringLiteral("AMOUNT=Сумма"));
  SaveDataSetToExcel(target, *ds, &columns, nullptr, Way(false));
  // Reads the title row and the first record only, flattened into one list, so the first three
  // entries are titles and the next three are values.
  const auto python = testing::RunPython(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[c.value, c.number_format] for row in ws.iter_rows(max_row=2) for c in row], ensure_ascii=False))
)"),
                                         {target});
  ASSERT_EQ(python.exit_code, 0) << python.err.toStdString();
  // The line that names no field gives a column with its own text as the title and again in the
  // record. The titles keep "General" even above formatted columns.
  EXPECT_EQ(QJsonDocument::fromJson(python.out).array(),
            QJsonDocument::fromJson(R"([["Код","General"],["нет такого","General"],["Сумма","General"],
                                       ["007","@"],["нет такого","General"],[12.5,"#0.00"]])")
                .array())
      << python.out.toStdString();
}

TEST_F(ExcelExportTest, AFailedStepIsNamedAndLeavesNoTrace) {
  struct Case {
    bool use_ole;
    const char* fails;
    // The end expected of the message: a carriage return and the name of the step. The name stands
    // in brackets except for the model way's "Open".
    QString suffix;
    bool saved = false;   // the failure comes after the save
    bool opened = false;  // the shown Excel still holds the saved workbook
  };
  const Case cases[] = {
      {true, "ExcelApp.ScreenUpdating", "\r(ExcelApp.ScreenUpdating)"},
      {true, "ExcelApp.visible", "\r(ExcelApp.visible)"},
      {true, "ExcelApp.Caption", "\r(ExcelApp.Caption)"},
      {true, "ExcelApp.Workbooks.OpenText", "\r(ExcelApp.Workbooks.OpenText)"},
      {true, "ExcelApp.Range[A2,A2].Select", "\r(ExcelApp.Range[A2,A2].Select)"},
      {true, "ExcelApp.ActiveWindow.FreezePanes", "\r(ExcelApp.ActiveWindow.FreezePanes)"},
      {true, "ExcelApp.Range[A1,A1].Select", "\r(ExcelApp.Range[A1,A1].Select)"},
      {true, "ExcelApp.activecell.EntireRow.Font.bold", "\r(ExcelApp.activecell.EntireRow.Font.bold)"},
      {true, "ExcelApp.Cells.ShrinkToFit", "\r(ExcelApp.Cells.ShrinkToFit)"},
      {true, "ExcelApp.Columns.AutoFit", "\r(ExcelApp.Columns.AutoFit)"},
      {true, "ExcelApp.ActiveWorkbook.SaveAs", "\r(ExcelApp.ActiveWorkbook.SaveAs)"},
      {true, "ExcelApp.ActiveWorkbook.Close", "\r(ExcelApp.ActiveWorkbook.Close)", true, true},
      {true, "excelapp.quit", "\r(excelapp.quit)", true},
      {false, "Open", "\rOpen"},
      {false, "FreezePanes", "\r(ImportXLS.FreezePanes)"},
      {false, "Save", "\r(SaveAs)"},
  };
  const QString target = Target(QStringLiteral("out.xls"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fails);
    // Written afresh for each case, because the cases that fail after the save have replaced the
    // file with a workbook.
    WriteFile(target, "old");
    auto ds = MakeTypedTable();
    // Makes the named step fail for as long as this object lives, so each case has one failure and
    // the next starts without it.
    const TFaultScript faults(c.fails);
    const TOpenerRecorder opener;
    const QString error = FailureOf([&] { SaveDataSetToExcel(target, *ds, nullptr, nullptr, Way(c.use_ole)); });
    // The original message has to stay in front, with the step only added at the end, so the cause
    // is not lost.
    EXPECT_TRUE(error.startsWith(QStringLiteral("injected failure"))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(c.suffix)) << error.toStdString();
    EXPECT_TRUE(TemporaryFiles().isEmpty()) << TemporaryFiles().join(',').toStdString();
    // The dataset is closed after a failure just as after a success.
    EXPECT_FALSE(ds->Active());
    // Excel is left visible after an error: it shows the workbook when it
    // still holds a saved one, and opens nothing otherwise (nothing saved,
    // or the workbook closed before quit failed).
    if (c.saved) EXPECT_TRUE(ReadFile(target).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    else EXPECT_EQ(ReadFile(target), "old");
    // Only a failed Close leaves a saved workbook open in Excel. When quit fails, the file is
    // saved too, but its workbook is already closed, so nothing is opened.
    EXPECT_EQ(opener.opened, c.opened ? QStringList{target} : QStringList{});
  }
}

TEST_F(ExcelExportTest, AColumnThatCannotTakeItsFormatIsPassedOver) {
  const QString target = Target(QStringLiteral("out.xls"));
  auto ds = MakeTypedTable();
  // One column to the right of the active cell, which is column B. Only its format fails, and
  // unlike the failures above this one does not stop the export.
  const TFaultScript faults("ExcelApp.activecell.offset(0,1).EntireColumn.NumberFormat");
  SaveDataSetToExcel(target, *ds, nullptr, nullptr, Way(true));
  const auto python = testing::RunPython(QLatin1String(kReadXls), {target});
  ASSERT_EQ(python.exit_code, 0) << python.err.toStdString();
  const QJsonObject cells = QJsonDocument::fromJson(python.out).object()[QStringLiteral("cells")].toObject();
  // The columns on both sides keep their formats, so the export passed over B alone and went on to
  // C. B itself is left with "General".
  EXPECT_EQ(cells[QStringLiteral("A2")].toArray().at(1).toString(), QStringLiteral("0"));
  EXPECT_EQ(cells[QStringLiteral("B2")].toArray().at(1).toString(), QStringLiteral("General"));
  EXPECT_EQ(cells[QStringLiteral("C2")].toArray().at(1).toString(), QStringLiteral("#0.00"));
}

TEST_F(ExcelExportTest, MoreRowsThanAnXlsHoldsAreRefused) {
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{FieldDesc("N", e::kFldInt32)});
  // One row more than the 65536 that an .xls sheet holds, even before the title row is counted.
  ds->Reserve(65537);
  for (int32_t i = 0; i < 65537; ++i) ds->PutValue<int32_t>(ds->AddRow(), 1, i);
  const QString target = Target(QStringLiteral("big.xls"));
  // Both ways refuse at the save step, each under its own name for it. The dataset is built once
  // and used for both turns, without being reopened here in between.
  const struct {
    bool use_ole;
    QString suffix;
  } cases[] = {{false, "\r(SaveAs)"}, {true, "\r(ExcelApp.ActiveWorkbook.SaveAs)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use_ole);
    WriteFile(target, "old");
    const QString error = FailureOf([&] { SaveDataSetToExcel(target, *ds, nullptr, nullptr, Way(c.use_ole)); });
    // The limit may be written with or without a thousands separator; either form will do.
    EXPECT_TRUE(error.contains(QStringLiteral("65536")) || error.contains(QStringLiteral("65,536")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(c.suffix)) << error.toStdString();
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(TemporaryFiles().isEmpty());
  }
}

TEST_F(ExcelExportTest, ProgressAndTheShownResult) {
  // The path goes to the export in double quotes, and the checks use it without them: the file
  // must be created, and opened, under the bare name.
  const QString unquoted = Target(QStringLiteral("shown.xlsx"));
  struct Case {
    bool use_ole;
    bool show;
    std::vector<int> percents;
    bool opened;
  };
  // The model way's numbers fit two rows and six columns. The rows give 50 * r / 2: 25, 50. After
  // 60 come 60 + 20 * k / 6 and then 80 + 15 * k / 6, for k from 0 to 6 and rounded down: 63, 66,
  // 70 and so on, then 82, 85, 87. Another row or column in MakeTypedTable changes this list.
  const Case cases[] = {
      {false, false, {25, 50, 60, 60, 63, 66, 70, 73, 76, 80, 80, 82, 85, 87, 90, 92, 95, 100}, false},
      {false, true, {25, 50, 60, 60, 63, 66, 70, 73, 76, 80, 80, 82, 85, 87, 90, 92, 95, 100}, true},
      {true, false, {30, 40, 50, 65, 80, 90, 100}, false},
      {true, true, {30, 40, 50, 65, 80, 90, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.use_ole) + " " + std::to_string(c.show));
    // Removed first, so finding the file afterwards proves that this turn wrote it and not the one
    // before.
    QFile::remove(unquoted);
    auto ds = MakeTypedTable();
    TTextProgress progress;
    const TOpenerRecorder opener;
    SaveDataSetToExcel(QLatin1Char('"') + unquoted + QLatin1Char('"'), *ds, nullptr, &progress, Way(c.use_ole, c.show));
    EXPECT_TRUE(QFileInfo::exists(unquoted));
    EXPECT_EQ(progress.text, QStringLiteral("Сохранение в Excel"));
    // The wait window is shown once for the whole export, however many steps report progress.
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.percents, c.percents);
    // The opener is called exactly once when the result is to be shown and not at all otherwise;
    // showing it does not change the percentages.
    EXPECT_EQ(opener.opened, c.opened ? QStringList{unquoted} : QStringList{});
  }
}

}  // namespace
}  // namespace tabulon::viewer
