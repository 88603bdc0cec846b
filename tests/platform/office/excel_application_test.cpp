// The "Excel.Application" stand-in: the member paths its fault seam sees,
// what it refuses (no workbook, after Quit, arguments the model cannot
// honour), and, over the workbook model, formats that meet where a bold
// row crosses a formatted column, the saved kinds and the opener.
#include "platform/office/excel_application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/office/office_test_support.h"

namespace tabulon::office {
namespace {

using testing::TFaultScript;
using testing::TOpenerRecorder;

TOpenTextArgs TabText() {
  TOpenTextArgs args;
  args.tab = true;
  return args;
}

TEST(ExcelApplicationTest, MembersReportTheirPathsToTheFaultSeam) {
  struct Case {
    std::function<void(TExcelApplication&)> run;
    // Compared letter for letter with the reported operation, so the mixed spelling ("activecell",
    // "excelapp.quit") is part of what is checked.
    const char* path;
  };
  const Case cases[] = {
      {[](TExcelApplication& x) { x.SetScreenUpdating(false); }, "ExcelApp.ScreenUpdating"},
      {[](TExcelApplication& x) { x.SetVisible(false); }, "ExcelApp.visible"},
      {[](TExcelApplication& x) { x.SetCaption(QStringLiteral("c")); }, "ExcelApp.Caption"},
      {[](TExcelApplication& x) { x.Workbooks().OpenText(QStringLiteral("/none"), TabText()); },
       "ExcelApp.Workbooks.OpenText"},
      {[](TExcelApplication& x) { x.Range(QStringLiteral("A2"), QStringLiteral("A2")).Select(); },
       "ExcelApp.Range[A2,A2].Select"},
      {[](TExcelApplication& x) { x.ActiveWindow().SetFreezePanes(true); }, "ExcelApp.ActiveWindow.FreezePanes"},
      {[](TExcelApplication& x) { x.ActiveCell().EntireRow().Font().SetBold(true); },
       "ExcelApp.activecell.EntireRow.Font.bold"},
      {[](TExcelApplication& x) { x.Cells().SetShrinkToFit(true); }, "ExcelApp.Cells.ShrinkToFit"},
      {[](TExcelApplication& x) { x.Columns().AutoFit(); }, "ExcelApp.Columns.AutoFit"},
      {[](TExcelApplication& x) { x.ActiveCell().Offset(0, 3).EntireColumn().SetNumberFormat(QStringLiteral("0")); },
       "ExcelApp.activecell.offset(0,3).EntireColumn.NumberFormat"},
      {[](TExcelApplication& x) { x.ActiveWorkbook().SaveAs(QStringLiteral("/none.xls"), kXlWorkbookNormal, 1); },
       "ExcelApp.ActiveWorkbook.SaveAs"},
      {[](TExcelApplication& x) { x.ActiveWorkbook().Close(false); }, "ExcelApp.ActiveWorkbook.Close"},
      {[](TExcelApplication& x) { x.Quit(); }, "excelapp.quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Installed before the application is created, so anything its construction reported would be
    // recorded too and break the count below.
    const TFaultScript faults(c.path);
    TExcelApplication excel;
    try {
      c.run(excel);
      ADD_FAILURE() << "no error";
    } catch (const vcl::Exception& error) {
      // The message tells the injected failure from a genuine refusal. No workbook is open here
      // and "/none" is not a real input, so getting this message shows that the operation is
      // reported before such conditions are checked.
      EXPECT_EQ(error.Message(), QStringLiteral("injected failure"));
    }
    // Exactly one entry: getting the intermediate objects, such as the active cell or its row,
    // reports nothing by itself.
    EXPECT_EQ(faults.calls, QStringList{QString::fromUtf8(c.path)});
  }
}

TEST(ExcelApplicationTest, RefusesWhatItCannotDo) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("t.txt"));
  {
    // The enclosing block closes the file, which flushes it, before a case opens it.
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\tb\r\n");
  }
  auto open_with = [&](const std::function<void(TOpenTextArgs&)>& change) {
    // Captures by value because `change` refers to a temporary function object that is gone by the
    // time the cases run; the copy keeps it alive inside the case.
    return [=](TExcelApplication& x) {
      TOpenTextArgs args = TabText();
      change(args);
      x.Workbooks().OpenText(text, args);
    };
  };
  struct Case {
    const char* name;
    std::function<void(TExcelApplication&)> run;
  };
  const Case cases[] = {
      {"select without a workbook",
       [](TExcelApplication& x) { x.Range(QStringLiteral("A1"), QStringLiteral("A1")).Select(); }},
      {"save without a workbook",
       [](TExcelApplication& x) { x.ActiveWorkbook().SaveAs(QStringLiteral("/tmp/x.xls"), kXlWorkbookNormal, 1); }},
      {"a bad cell name", [](TExcelApplication& x) { (void)x.Range(QStringLiteral("2A"), QStringLiteral("2A")); }},
      {"a cell name without row",
       [](TExcelApplication& x) { (void)x.Range(QStringLiteral("A"), QStringLiteral("A")); }},
      {"members after quit",
       [](TExcelApplication& x) {
         x.Quit();
         x.SetScreenUpdating(true);
       }},
      {"a missing text file", [&](TExcelApplication& x) { x.Workbooks().OpenText(text + "-none", TabText()); }},
      {"origin", open_with([](TOpenTextArgs& a) { a.origin = 3; })},
      {"start row", open_with([](TOpenTextArgs& a) { a.start_row = 2; })},
      {"fixed width", open_with([](TOpenTextArgs& a) { a.data_type = 2; })},
      {"single quote qualifier", open_with([](TOpenTextArgs& a) { a.text_qualifier = 2; })},
      {"merged delimiters", open_with([](TOpenTextArgs& a) { a.consecutive_delimiter = true; })},
      {"two delimiters", open_with([](TOpenTextArgs& a) { a.comma = true; })},
      {"other delimiter", open_with([](TOpenTextArgs& a) {
         // Tab is switched off so that the other delimiter stands alone; otherwise the refusal
         // could come from having two delimiters.
         a.tab = false;
         a.other = true;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TExcelApplication excel;
    EXPECT_THROW(c.run(excel), vcl::Exception);
    // A refusal must not leave a half-opened workbook behind.
    EXPECT_EQ(excel.Workbook(), nullptr);
  }
}

TEST(ExcelApplicationTest, CaptionAndVisibleWithoutASave) {
  // Takes the place of the real opener, so that showing the application cannot launch a program.
  // Being declared first, it also outlives the application.
  const TOpenerRecorder opener;
  TExcelApplication excel;
  EXPECT_EQ(excel.Caption(), QStringLiteral("Microsoft Excel"));
  excel.SetCaption(excel.Caption() + QStringLiteral("(x)"));
  EXPECT_EQ(excel.Caption(), QStringLiteral("Microsoft Excel(x)"));
  excel.SetVisible(true);
  EXPECT_TRUE(excel.Visible());
  // Being visible is not enough to open anything: there is no saved file yet.
  EXPECT_TRUE(opener.opened.isEmpty());
}

// A workbook opened from "ID\tCODE / 1\t007" with CODE as text.
class ExcelWorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile file(dir_.filePath(QStringLiteral("t.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID\tCODE\r\n1\t007\r\n");
    // Closed explicitly so that the bytes are on disk before OpenText reads them by name.
    file.close();
    TOpenTextArgs args = TabText();
    // One entry per column, in order. The text kind for the second column is what keeps "007" from
    // becoming the number 7.
    args.field_info = {xls::TColumnImportKind::General, xls::TColumnImportKind::Text};
    excel_.Workbooks().OpenText(file.fileName(), args);
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // A cell stores an index into the workbook's list of formats, not the format itself. Rows and
  // columns count from 1, and a workbook must be open because the pointer is dereferenced
  // unchecked.
  const xls::TCellFormat& FormatAt(int row, int col) const {
    const xls::TXlsFile& book = *excel_.Workbook();
    return book.Formats()[static_cast<size_t>(book.GetCell(row, col).format)];
  }

  // Declared before the application so that the folder is removed after the application is
  // destroyed.
  QTemporaryDir dir_;
  TExcelApplication excel_;
};

TEST_F(ExcelWorkbookTest, ABoldRowAndAColumnFormatMeetInEitherOrder) {
  auto bold = [](TExcelApplication& x) {
    x.Range(QStringLiteral("A1"), QStringLiteral("A1")).Select();
    x.ActiveCell().EntireRow().Font().SetBold(true);
  };
  auto text = [](TExcelApplication& x) {
    x.Range(QStringLiteral("A1"), QStringLiteral("A1")).Select();
    // One column to the right of A1 is column B, the one imported as text.
    x.ActiveCell().Offset(0, 1).EntireColumn().SetNumberFormat(QStringLiteral("@"));
  };
  for (const bool bold_first : {true, false}) {
    SCOPED_TRACE(bold_first);
    // Called again by hand, on top of the framework's own call, so that each order works on a
    // newly opened workbook and not on formats left by the other.
    SetUp();
    if (bold_first) {
      bold(excel_);
      text(excel_);
    } else {
      text(excel_);
      bold(excel_);
    }
    EXPECT_EQ(excel_.Workbook()->GetCell(2, 2).text, QStringLiteral("007"));
    struct Cell {
      int row, col;
      bool bold;
      const char* number_format;
    };
    // B1 lies on both the bold row and the formatted column and must carry both settings,
    // whichever came last. A2 lies on neither, and the remaining two carry one each.
    for (const Cell c : {Cell{1, 1, true, ""}, Cell{1, 2, true, "@"}, Cell{2, 1, false, ""}, Cell{2, 2, false, "@"}}) {
      EXPECT_EQ(FormatAt(c.row, c.col).font.bold, c.bold) << c.row << "," << c.col;
      EXPECT_EQ(FormatAt(c.row, c.col).number_format, QLatin1String(c.number_format)) << c.row << "," << c.col;
    }
  }
}

TEST_F(ExcelWorkbookTest, FreezePanesAtTheActiveCell) {
  // The active cell of a selected range is its top left one, B3, hence row 3 and column 2 below.
  // C4 plays no part.
  excel_.Range(QStringLiteral("B3"), QStringLiteral("C4")).Select();
  excel_.ActiveWindow().SetFreezePanes(true);
  EXPECT_EQ(excel_.Workbook()->FrozenRow(), 3);
  EXPECT_EQ(excel_.Workbook()->FrozenCol(), 2);
  excel_.ActiveWindow().SetFreezePanes(false);
  // Row 1 is the unfrozen state, not a freeze at the first row.
  EXPECT_EQ(excel_.Workbook()->FrozenRow(), 1);
}

TEST_F(ExcelWorkbookTest, SaveAsWritesTheKindAskedWhateverTheName) {
  struct Case {
    const char* name;
    int file_format;
    QByteArray signature;  // empty: refused, nothing written
  };
  // Names and formats disagree on purpose: the format argument, not the extension, must decide
  // what is written.
  const Case cases[] = {
      {"a.xlsx", kXlWorkbookNormal, QByteArray::fromHex("d0cf11e0a1b11ae1")},
      {"b.xls", kXlOpenXmlWorkbook, "PK\x03\x04"},
      {"c.xls", 56, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(QLatin1String(c.name));
    if (c.signature.isEmpty()) {
      EXPECT_THROW(excel_.ActiveWorkbook().SaveAs(file, c.file_format, kXlNoChange), vcl::Exception);
      // The unknown format has to be refused before the target is created, or an empty file would
      // remain.
      EXPECT_FALSE(QFile::exists(file));
      continue;
    }
    excel_.ActiveWorkbook().SaveAs(file, c.file_format, kXlNoChange);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.read(c.signature.size()), c.signature);
  }
}

TEST_F(ExcelWorkbookTest, AVisibleApplicationOpensTheSavedWorkbookOnce) {
  const TOpenerRecorder opener;
  const QString file = Path(QStringLiteral("v.xls"));
  excel_.SetVisible(true);
  EXPECT_TRUE(opener.opened.isEmpty());
  excel_.ActiveWorkbook().SaveAs(file, kXlWorkbookNormal, kXlNoChange);
  // Showing the application again must not open the file a second time; the single entry below
  // covers both this call and the save.
  excel_.SetVisible(true);
  EXPECT_EQ(opener.opened, QStringList{file});
  excel_.ActiveWorkbook().Close(false);
  EXPECT_EQ(excel_.Workbook(), nullptr);
  EXPECT_THROW(excel_.ActiveWorkbook().Close(false), vcl::Exception);
}

TEST_F(ExcelWorkbookTest, CloseSavingChangesNeedsAFileName) {
  // There is no name to save under yet. The workbook stays open after the error, as the SaveAs
  // below relies on it.
  EXPECT_THROW(excel_.ActiveWorkbook().Close(true), vcl::Exception);
  const QString file = Path(QStringLiteral("s.xls"));
  excel_.ActiveWorkbook().SaveAs(file, kXlWorkbookNormal, kXlNoChange);
  // With the first copy deleted, a file found at the end can only have been written by Close,
  // under the name remembered from SaveAs.
  QFile::remove(file);
  excel_.ActiveWorkbook().Close(true);
  EXPECT_TRUE(QFile::exists(file));
}

}  // namespace
}  // namespace tabulon::office
