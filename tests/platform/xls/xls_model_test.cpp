// The workbook model: the format registry, how own, row and column formats
// resolve, cells set over imported ones, auto-fit widths, and the fault
// seam of the operations.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/xls/xls_file.h"
#include "tests/platform/xls/xls_test_support.h"

namespace tabulon::xls {
namespace {

using testing::CellText;
using testing::TextDevice;

TCellFormat NumberFormat(const char* format) {
  TCellFormat f;
  f.number_format = QString::fromUtf8(format);
  return f;
}

TEST(XlsModel, AddFormatRegistersEachDistinctFormatOnce) {
  TXlsFile sheet;
  ASSERT_EQ(sheet.Formats().size(), 1u);
  EXPECT_EQ(sheet.AddFormat(TCellFormat{}), 0);
  const int text = sheet.AddFormat(NumberFormat("@"));
  TCellFormat bold;
  bold.font.bold = true;
  const int bold_index = sheet.AddFormat(bold);
  EXPECT_EQ(text, 1);
  EXPECT_EQ(bold_index, 2);
  EXPECT_EQ(sheet.AddFormat(NumberFormat("@")), text);
  EXPECT_EQ(sheet.AddFormat(bold), bold_index);
  EXPECT_EQ(sheet.Formats().size(), 3u);
  EXPECT_THROW(sheet.SetColFormat(1, 3), vcl::Exception);
  EXPECT_THROW(sheet.SetCellFormat(1, 1, -1), vcl::Exception);
}

// Own formats first; where a row and a column format meet, the later set
// one; setting a row or column format takes the own formats of its cells.
TEST(XlsModel, FormatsResolveOwnThenTheLaterOfRowAndColumn) {
  TXlsFile sheet;
  sheet.OpenText(TextDevice("a\tb\tc\nd\te\tf\n"), {});
  const int f1 = sheet.AddFormat(NumberFormat("0"));
  const int f2 = sheet.AddFormat(NumberFormat("@"));
  const int f3 = sheet.AddFormat(NumberFormat("#0.00"));
  const int f4 = sheet.AddFormat(NumberFormat("HH:MM:SS"));
  sheet.SetCellFormat(1, 1, f4);  // lost to the row format below
  sheet.SetCellFormat(2, 3, f4);  // kept: neither its row nor its column is set later
  sheet.SetColFormat(2, f1);
  sheet.SetRowFormat(1, f2);  // later than column 2: holds at (1,2)
  sheet.SetColFormat(3, f3);  // takes (2,3)'s own format; later than row 1
  sheet.SetCellFormat(2, 2, f4);
  EXPECT_EQ(sheet.RowFormat(1), f2);
  EXPECT_EQ(sheet.RowFormat(2), -1);
  EXPECT_EQ(sheet.ColFormat(2), f1);
  const std::vector<std::vector<int>> expected = {{f2, f2, f3}, {0, f4, f3}};
  std::vector<std::vector<int>> walked;
  sheet.ForEachRow([&](int, const std::vector<TCell>& cells) {
    std::vector<int> row;
    for (const TCell& cell : cells) row.push_back(cell.format);
    walked.push_back(row);
  });
  EXPECT_EQ(walked, expected);
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(sheet.GetCell(r, c).format, expected[r - 1][c - 1]) << r << "," << c;
  // A cell outside the text takes the row's and column's formats too.
  EXPECT_EQ(sheet.GetCell(5, 2).format, f1);
}

TEST(XlsModel, CellsSetOverTheTextAndBeyondIt) {
  TXlsFile sheet;
  TTextImportOptions options;
  options.kinds = {TColumnImportKind::Text};
  sheet.OpenText(TextDevice("007\t1\n"), options);
  const int text = sheet.AddFormat(NumberFormat("@"));
  TCell number;
  number.kind = TCell::Kind::Number;
  number.number = 2.5;
  number.format = -1;  // keep the cell's format
  sheet.SetCellFormat(1, 2, text);
  sheet.SetCell(1, 2, number);
  TCell label;
  label.kind = TCell::Kind::Text;
  label.text = QStringLiteral("Итого");
  label.format = text;
  sheet.SetCell(4, 5, label);
  EXPECT_EQ(sheet.RowCount(), 4);
  EXPECT_EQ(sheet.ColCount(), 5);
  EXPECT_EQ(CellText(sheet.GetCell(1, 1)), "T:007");
  EXPECT_EQ(CellText(sheet.GetCell(1, 2)), "N:2.5");
  EXPECT_EQ(sheet.GetCell(1, 2).format, text);
  EXPECT_EQ(CellText(sheet.GetCell(4, 5)), "T:Итого");
  EXPECT_EQ(sheet.GetCell(4, 5).format, text);
  const auto rows = testing::SheetTexts(sheet);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<QString>{"T:007", "N:2.5", "E", "E", "E"}));
  EXPECT_EQ(rows[3][4], "T:Итого");
  // Opening another text drops the set cells.
  sheet.OpenText(TextDevice("x\n"), {});
  EXPECT_EQ(sheet.RowCount(), 1);
  EXPECT_EQ(sheet.ColCount(), 1);
}

struct TAutofitCase {
  const char* name;
  const char* number_format;  // of the column; nullptr: none
  QByteArray column;          // the column's values, one a line
  bool include_strings;
  double adjustment;
  double expected;  // characters x adjustment + one of padding; 0: unchanged
};

TEST(XlsModel, AutofitMeasuresValuesAsTheColumnShowsThem) {
  const std::vector<TAutofitCase> cases = {
      {"integers", "0", "5\n-1234\n12,7\n", true, 1, 6},
      {"two decimals", "#0.00", "1234,5\n-0,001\n", true, 1, 8},
      {"up to three decimals", "#.###", "12,125\n3\n", true, 1, 7},
      {"dates", "dd/mm/yyyy", "12.05.2024\n", true, 1, 11},
      {"times", "HH:MM:SS", "6:00:00\n", true, 1, 9},
      {"general numbers by their shortest text", nullptr, "007\n0,25\n", true, 1, 5},
      {"strings count when asked", "0", "abcdefghij\n5\n", true, 1, 11},
      {"strings left out", "0", "abcdefghij\n5\n", false, 1, 2},
      {"only strings, left out: width unchanged", nullptr, "abc\n", false, 1, 0},
      {"the adjustment", nullptr, "abcdefghij\n", true, 1.1, 12},
      {"Cyrillic counts characters", nullptr, "Привет\n", true, 1, 7},
  };
  for (const TAutofitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TXlsFile sheet;
    TTextImportOptions options;
    options.encoding = TTextEncoding::Utf8;
    sheet.OpenText(TextDevice(c.column), options);
    if (c.number_format) sheet.SetColFormat(1, sheet.AddFormat(NumberFormat(c.number_format)));
    sheet.AutofitCol(1, c.include_strings, c.adjustment);
    EXPECT_DOUBLE_EQ(sheet.ColWidth(1), c.expected);
  }
}

TEST(XlsModel, AutofitCountsCellsSetOneByOne) {
  TXlsFile sheet;
  sheet.OpenText(TextDevice("ab\n"), {});
  TCell long_text;
  long_text.kind = TCell::Kind::Text;
  long_text.text = QStringLiteral("a longer text");
  sheet.SetCell(3, 1, long_text);
  sheet.AutofitCol(1, true, 1);
  EXPECT_DOUBLE_EQ(sheet.ColWidth(1), 14);
  sheet.SetColWidth(1, 1000);
  EXPECT_DOUBLE_EQ(sheet.ColWidth(1), 255);  // the widest column there is
}

// Each operation asks the seam first; a fault there stops it before it
// changes anything.
TEST(XlsModel, OperationsRunTheFaultSeamFirst) {
  std::vector<std::string> seen;
  std::string failing;
  const auto previous = SetOperationFaultHook([&](std::string_view operation) {
    seen.emplace_back(operation);
    if (operation == failing) throw vcl::Exception(QStringLiteral("injected"));
  });
  const QString file = testing::TestFolder("fault_seam") + QStringLiteral("/out.xlsx");
  {
    TXlsFile sheet;
    sheet.OpenText(TextDevice("a\n"), {});
    sheet.FreezePanes(2, 1);
    sheet.Save(file);
    EXPECT_EQ(seen, (std::vector<std::string>{"Open", "FreezePanes", "Save"}));
    QFile::remove(file);
  }
  struct TFaultCase {
    const char* operation;
    std::function<void(TXlsFile&)> run;
  };
  const std::vector<TFaultCase> cases = {
      {"Open", [](TXlsFile& s) { s.OpenText(TextDevice("b\n"), {}); }},
      {"FreezePanes", [](TXlsFile& s) { s.FreezePanes(2, 1); }},
      {"Save", [&](TXlsFile& s) { s.Save(file); }},
  };
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.operation);
    failing.clear();
    TXlsFile sheet;
    sheet.OpenText(TextDevice("a\n"), {});
    failing = c.operation;
    EXPECT_THROW(c.run(sheet), vcl::Exception);
    EXPECT_EQ(testing::CellText(sheet.GetCell(1, 1)), "T:a");
    EXPECT_EQ(sheet.FrozenRow(), 1);
    EXPECT_FALSE(QFile::exists(file));
  }
  SetOperationFaultHook(previous);
}

}  // namespace
}  // namespace tabulon::xls
