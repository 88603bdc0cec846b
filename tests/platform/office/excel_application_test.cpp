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
    const TFaultScript faults(c.path);
    TExcelApplication excel;
    try {
      c.run(excel);
      ADD_FAILURE() << "no error";
    } catch (const vcl::Exception& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("injected failure"));
    }
    EXPECT_EQ(faults.calls, QStringList{QString::fromUtf8(c.path)});
  }
}

TEST(ExcelApplicationTest, RefusesWhatItCannotDo) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("t.txt"));
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\tb\r\n");
  }
  auto open_with = [&](const std::function<void(TOpenTextArgs&)>& change) {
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
         a.tab = false;
         a.other = true;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TExcelApplication excel;
    EXPECT_THROW(c.run(excel), vcl::Exception);
    EXPECT_EQ(excel.Workbook(), nullptr);
  }
}

TEST(ExcelApplicationTest, CaptionAndVisibleWithoutASave) {
  const TOpenerRecorder opener;
  TExcelApplication excel;
  EXPECT_EQ(excel.Caption(), QStringLiteral("Microsoft Excel"));
  excel.SetCaption(excel.Caption() + QStringLiteral("(x)"));
  EXPECT_EQ(excel.Caption(), QStringLiteral("Microsoft Excel(x)"));
  excel.SetVisible(true);
  EXPECT_TRUE(excel.Visible());
  EXPECT_TRUE(opener.opened.isEmpty());
}

}  // namespace
}  // namespace tabulon::office
