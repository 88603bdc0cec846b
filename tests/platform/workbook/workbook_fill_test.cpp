// Templates filled and read back by openpyxl: values, a band with fields
// and formulas over a merged total row, empty tables, the package parts
// around the sheets, the refusals and a target kept when a fill fails.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <xlsxwriter.h>

#include <cmath>
#include <limits>

#include "platform/workbook/workbook_template.h"
#include "tests/platform/workbook/workbook_test_support.h"

namespace tabulon::workbook {
namespace {

using testing::TVectorTable;

// An error from the reader is reported as a test failure, but the function goes on. With no sheet
// it returns an empty object, so the caller's checks fail instead of crashing.
QJsonObject FirstSheet(const QJsonObject& book) {
  EXPECT_FALSE(book.contains(u"error")) << book.value(u"error").toString().toStdString();
  return book.value(u"sheets").toArray().at(0).toObject();
}

// Keeps the order of the array, so comparisons with the result check order as well as content.
QStringList Strings(const QJsonValue& array) {
  QStringList list;
  for (const QJsonValue item : array.toArray()) list.append(item.toString());
  return list;
}

// An invoice: a title inside text, today's date and an amount, a header,
// the detail row (number, name, quantity, price, their product), a merged
// total row summing the products, and a row below it.
void WriteInvoiceTemplate(const QString& file) {
  // Rows and columns count from 0 here, so row 4 is the sheet's row 5. The template has the band
  // in row 5, the total in row 6, an empty row 7 and the last texts in row 8.
  lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Накладная");
  lxw_format* date = workbook_add_format(book);
  // The date is written as a number, so the cell needs a date format to show it as a date.
  format_set_num_format(date, "dd.mm.yyyy");
  worksheet_write_string(sheet, 0, 0, "Отчёт: <#Title>", nullptr);
  worksheet_write_string(sheet, 1, 0, "<#Current_Date>", date);
  worksheet_write_string(sheet, 1, 1, "<#Amount>", nullptr);
  const char* header[] = {"№", "Товар", "Кол-во", "Цена", "Сумма"};
  for (int col = 0; col < 5; ++col) worksheet_write_string(sheet, 3, static_cast<lxw_col_t>(col), header[col], nullptr);
  worksheet_write_string(sheet, 4, 0, "<#Dataset.No>", nullptr);
  worksheet_write_string(sheet, 4, 1, "<#Dataset.Name>", nullptr);
  // Written in lower case on purpose: table and field names must be found whatever their case.
  worksheet_write_string(sheet, 4, 2, "<#dataset.qty>", nullptr);
  worksheet_write_string(sheet, 4, 3, "<#Dataset.Price>", nullptr);
  worksheet_write_formula(sheet, 4, 4, "=C5*D5", nullptr);
  worksheet_merge_range(sheet, 5, 0, 5, 3, "Итого", nullptr);
  // The range covers the one band row and must grow with it: three rows of data make it E5:E7.
  worksheet_write_formula(sheet, 5, 4, "=SUM(E5:E5)", nullptr);
  worksheet_write_string(sheet, 7, 0, "Конец", nullptr);
  // Refers to the total below the band, so it has to follow that row when the band grows or
  // disappears.
  worksheet_write_formula(sheet, 7, 1, "=E6*2", nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Returns the first rows entries of a fixed list, so rows must be from 0 to 3. The field is called
// "NO" while the template asks for "No", another check that case does not matter.
TVectorTable InvoiceRows(int rows) {
  const std::vector<std::vector<QVariant>> all = {
      {1, QStringLiteral("Гвозди"), 10, 1.5},
      {2, QStringLiteral("Шурупы"), 20, 2.25},
      {3, QStringLiteral("Болты"), 5, 4.0},
  };
  return TVectorTable({QStringLiteral("NO"), QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Price")},
                      std::vector<std::vector<QVariant>>(all.begin(), all.begin() + rows));
}

class WorkbookFill : public ::testing::Test {
 protected:
  // Each test has its own temporary folder, which is removed together with its files when the test
  // ends.
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(WorkbookFill, FillsValuesTheBandAndTheTotalBelowIt) {
  WriteInvoiceTemplate(Path("invoice.xlsx"));
  TVectorTable rows = InvoiceRows(3);
  TTemplateReport report;
  report.SetValue(QStringLiteral("title"), QStringLiteral("Накладная 7"));
  report.SetValue(QStringLiteral("Amount"), 1234.5);
  report.AddTable(QStringLiteral("Dataset"), &rows);
  std::vector<int64_t> progress;
  report.OnProgress = [&](int64_t written) { progress.push_back(written); };
  // The target is named .xls, yet it is read back below as an Office Open XML package: the
  // extension does not change the format written.
  report.Run(Path("invoice.xlsx"), Path("out.xls"));

  const QJsonObject sheet = FirstSheet(testing::ReadBack(Path("out.xls")));
  EXPECT_EQ(sheet.value(u"name").toString(), QStringLiteral("Накладная"));
  const QJsonObject cells = sheet.value(u"cells").toObject();
  // A date cell holds a serial number, here the days from 30.12.1899 to today.
  const double today = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
  // Three records turn row 5 into rows 5 to 7, so what stood below moves down by two: the total
  // from row 6 to 8 and the last row from 8 to 10. Formulas follow: C5*D5 becomes C6*D6 and C7*D7
  // in the copies, and E6*2 becomes E8*2.
  const std::map<QString, QJsonValue> expected = {
      {"A1", "Отчёт: Накладная 7"},
      {"A2", today},
      {"B2", 1234.5},
      {"E4", "Сумма"},
      {"A5", 1},
      {"B5", "Гвозди"},
      {"C5", 10},
      {"D5", 1.5},
      {"E5", "=C5*D5"},
      {"A6", 2},
      {"B6", "Шурупы"},
      {"E6", "=C6*D6"},
      {"A7", 3},
      {"D7", 4},
      {"E7", "=C7*D7"},
      {"A8", "Итого"},
      {"E8", "=SUM(E5:E7)"},
      {"A10", "Конец"},
      {"B10", "=E8*2"},
  };
  for (const auto& [cell, value] : expected) EXPECT_EQ(cells.value(cell), value) << cell.toStdString();
  // The count shows that nothing else was written: 19 listed cells, A4 to D4 of the header, and
  // C6, D6, B7 and C7, which makes 27.
  EXPECT_EQ(cells.size(), static_cast<qsizetype>(expected.size() + 4 + 4));  // the rest of the header and rows 6-7
  EXPECT_EQ(Strings(sheet.value(u"merged")), QStringList{QStringLiteral("A8:D8")});
  EXPECT_TRUE(testing::ReadPart(Path("out.xls"), "xl/worksheets/sheet1.xml").contains("<dimension ref=\"A1:E10\"/>"));
  EXPECT_TRUE(testing::ReadPart(Path("out.xls"), "xl/workbook.xml").contains("fullCalcOnLoad=\"1\""));
  EXPECT_TRUE(progress.empty());  // fewer rows than a report's step
}

TEST_F(WorkbookFill, RemovesTheBandRowOfAnEmptyTable) {
  WriteInvoiceTemplate(Path("invoice.xlsx"));
  TVectorTable rows = InvoiceRows(0);
  TTemplateReport report;
  // An empty string and a null differ from an unset value, which is refused. The empty string
  // leaves the text around the tag, "Отчёт: ", and the null leaves B2 without a value.
  report.SetValue(QStringLiteral("Title"), QString());
  report.SetValue(QStringLiteral("Amount"), QVariant());
  report.AddTable(QStringLiteral("DATASET"), &rows);
  report.Run(Path("invoice.xlsx"), Path("out.xlsx"));

  const QJsonObject sheet = FirstSheet(testing::ReadBack(Path("out.xlsx")));
  const QJsonObject cells = sheet.value(u"cells").toObject();
  EXPECT_EQ(cells.value(u"A1"), QJsonValue("Отчёт: "));
  EXPECT_FALSE(cells.contains(u"B2"));
  EXPECT_EQ(cells.value(u"A5"), QJsonValue("Итого"));
  // The range covered just the removed row, so nothing is left to refer to and it becomes #REF!.
  // The reference to the total survives and moves up by one, from E6 to E5, as do the rows and the
  // merge.
  EXPECT_EQ(cells.value(u"E5"), QJsonValue("=SUM(#REF!)"));
  EXPECT_EQ(cells.value(u"A7"), QJsonValue("Конец"));
  EXPECT_EQ(cells.value(u"B7"), QJsonValue("=E5*2"));
  EXPECT_EQ(Strings(sheet.value(u"merged")), QStringList{QStringLiteral("A5:D5")});
}

// Each case is one row of a template: the text of cell A, the value the
// tag names.
TEST_F(WorkbookFill, WritesValuesAsTypedCellsOrWithinText) {
  struct TCase {
    QString text;
    QVariant value;
    QJsonValue expected;  // undefined: no value in the cell
  };
  // A tag alone in its cell gives a typed cell; with text around it, the value becomes text, so a
  // date reads 31.01.2024 and false reads "False". An unclosed "<#Tail" and an empty "<#>" stay as
  // written. "_x0041_" looks like the format's own escape for "A" and must come back unchanged.
  // The literal with \x01 is split because the b after it would be read as part of the hex number.
  const TCase cases[] = {
      {"<#V>", 42, 42},
      {"<#V>", qint64{1} << 40, static_cast<double>(qint64{1} << 40)},
      {"<#V>", 1.5, 1.5},
      {"<#V>", 0.1, 0.1},
      {"<#V>", QStringLiteral("abc"), "abc"},
      {"<#V>", QStringLiteral("  padded "), "  padded "},
      {"<#V>",
       QStringLiteral("a\x01"
                      "b\tc"),
       "a\x01"
       "b\tc"},
      {"<#V>", QStringLiteral("_x0041_ & <b>"), "_x0041_ & <b>"},
      {"<#V>", true, true},
      {"<#V>", QDate(2024, 1, 31), 45322},
      {"<#V>", QDateTime(QDate(2024, 1, 31), QTime(12, 0)), 45322.5},
      // Serial numbers count 29.02.1900 as a day: the dates before it are
      // one less than the days since 30.12.1899.
      {"<#V>", QDate(1900, 1, 1), 1},
      {"<#V>", QDate(1900, 2, 28), 59},
      {"<#V>", QDate(1900, 3, 1), 61},
      {"<#V>", QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 1.25},
      {"<#V>", QTime(18, 0), 0.75},
      {"<#V>", QVariant(), QJsonValue(QJsonValue::Undefined)},
      {"<#V>", std::numeric_limits<double>::quiet_NaN(), "#NUM!"},
      {"<#v>", 2.5, 2.5},
      {"N=<#V>!", 42, "N=42!"},
      {"<#V> ok", false, "False ok"},
      {"до <#V>", QDate(2024, 1, 31), "до 31.01.2024"},
      {"<#V>/<#V>", 0.5, "0.5/0.5"},
      {"<#Tail", 1, "<#Tail"},
      {"<#>", 1, "<#>"},
  };
  QString sheet_xml = QStringLiteral("<sheetData>");
  TTemplateReport report;
  int row = 0;
  for (const TCase& c : cases) {
    ++row;
    // Every case gets a tag of its own by row number, so one run covers the whole table: "<#V>" in
    // row 1 becomes "<#V1>". The lower-case case becomes "<#v19>" while its value is set as "V19",
    // so it is found only if case is ignored.
    QString text = c.text;
    text.replace(QStringLiteral("<#V"), QStringLiteral("<#V%1").arg(row))
        .replace(QStringLiteral("<#v>"), QStringLiteral("<#v%1>").arg(row));
    // The text is escaped because the tags contain angle brackets, which would otherwise be read
    // as markup. It is filled in after the row number, so nothing in it is taken for a
    // placeholder.
    sheet_xml += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c></row>")
                     .arg(row)
                     .arg(text.toHtmlEscaped());
    report.SetValue(QStringLiteral("V%1").arg(row), c.value);
  }
  sheet_xml += QStringLiteral("</sheetData>");
  testing::WritePackage(Path("values.xlsx"), testing::OneSheetPackage(sheet_xml, {}));
  report.Run(Path("values.xlsx"), Path("out.xlsx"));

  const QJsonObject cells = FirstSheet(testing::ReadBack(Path("out.xlsx"))).value(u"cells").toObject();
  row = 0;
  for (const TCase& c : cases) {
    ++row;
    const QString cell = QStringLiteral("A%1").arg(row);
    // A null value must leave the cell out of the reader's result; comparing with an undefined
    // value would not say so plainly.
    if (c.expected.isUndefined()) {
      EXPECT_FALSE(cells.contains(cell)) << c.text.toStdString();
    } else {
      EXPECT_EQ(cells.value(cell), c.expected) << c.text.toStdString() << " row " << row;
    }
  }
}

TEST_F(WorkbookFill, MapsThePartsAroundTheRows) {
  // Shared strings and an inline string with tags, a shared formula across
  // the band row and one below it, an autofilter over the band, a merge in
  // the band, conditional formatting and a validation, and a calculation
  // chain to drop.
  const QString sheet_xml = QStringLiteral(
      "<dimension ref=\"A1:F4\"/><sheetData>"
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
      "<row r=\"2\" ht=\"20\" customHeight=\"1\"><c r=\"A2\" t=\"s\"><v>1</v></c>"
      "<c r=\"B2\" t=\"inlineStr\"><is><t>&lt;#Dataset.Qty&gt;</t></is></c>"
      "<c r=\"C2\"><f t=\"shared\" ref=\"C2:D2\" si=\"0\">B2*2</f><v>0</v></c>"
      "<c r=\"D2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
      "<row r=\"3\"><c r=\"C3\"><f>SUM(C2:C2)</f><v>0</v></c>"
      "<c r=\"D3\"><f t=\"shared\" ref=\"D3:E3\" si=\"1\">D2+$B$1</f><v>0</v></c>"
      "<c r=\"E3\"><f t=\"shared\" si=\"1\"/><v>0</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>2</v></c></row>"
      "</sheetData><autoFilter ref=\"A1:B2\"/>"
      "<mergeCells count=\"2\"><mergeCell ref=\"E2:F2\"/><mergeCell ref=\"A4:C4\"/></mergeCells>"
      "<conditionalFormatting sqref=\"B2\"><cfRule type=\"expression\" priority=\"1\">"
      "<formula>B2&gt;10</formula></cfRule></conditionalFormatting>"
      "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"B4\">"
      "<formula1>1</formula1><formula2>C3</formula2></dataValidation></dataValidations>");
  // The cells with t="s" refer to these strings by position: 0 in A1, 1 in A2 and 2 in A4.
  testing::TPackageOptions options;
  options.shared_strings = {QStringLiteral("Заголовок <#Title>"), QStringLiteral("<#Dataset.Name>"),
                            QStringLiteral("без тегов")};
  options.calc_chain = true;
  testing::WritePackage(Path("parts.xlsx"), testing::OneSheetPackage(sheet_xml, options));
  // Two records copy row 2 into row 3, so the old row 3 becomes 4 and the old row 4 becomes 5. The
  // expected references below follow from this.
  TVectorTable rows({QStringLiteral("Name"), QStringLiteral("Qty")},
                    {{QStringLiteral("x"), 5}, {QStringLiteral("y"), 20}});
  TTemplateReport report;
  report.SetValue(QStringLiteral("Title"), QStringLiteral("T"));
  report.AddTable(QStringLiteral("Dataset"), &rows);
  report.Run(Path("parts.xlsx"), Path("out.xlsx"));

  const QJsonObject sheet = FirstSheet(testing::ReadBack(Path("out.xlsx")));
  const QJsonObject cells = sheet.value(u"cells").toObject();
  // Shared formulas come out as each cell's own: D2 held no text and reads C2*2, the first formula
  // moved one column right. Below the band a range grows, so C2:C2 becomes C2:C3, but a single
  // reference stays with the first copy: D2+$B$1 keeps D2 after moving to D4. In E4 the column
  // moves on to E2 while $B$1 stays fixed.
  const std::map<QString, QJsonValue> expected = {
      {"A1", "Заголовок T"}, {"A2", "x"},        {"B2", 5},           {"C2", "=B2*2"}, {"D2", "=C2*2"},
      {"A3", "y"},           {"B3", 20},         {"C3", "=B3*2"},     {"D3", "=C3*2"}, {"C4", "=SUM(C2:C3)"},
      {"D4", "=D2+$B$1"},    {"E4", "=E2+$B$1"}, {"A5", "без тегов"},
  };
  for (const auto& [cell, value] : expected) EXPECT_EQ(cells.value(cell), value) << cell.toStdString();
  EXPECT_EQ(cells.size(), static_cast<qsizetype>(expected.size()));
  // The merge inside the band is repeated for the second record, E2:F2 and E3:F3, while the one
  // below it just moves from row 4 to 5.
  EXPECT_EQ(Strings(sheet.value(u"merged")),
            (QStringList{QStringLiteral("A5:C5"), QStringLiteral("E2:F2"), QStringLiteral("E3:F3")}));
  // The conditional format covers the band and is stretched over both copies. The validation
  // stands below it, so its cell moves from B4 to B5 and its formula from C3 to C4.
  EXPECT_EQ(Strings(sheet.value(u"cf")), QStringList{QStringLiteral("B2:B3")});
  EXPECT_EQ(Strings(sheet.value(u"dv")), QStringList{QStringLiteral("B5")});

  const QByteArray part = testing::ReadPart(Path("out.xlsx"), "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(part.contains("<dimension ref=\"A1:F5\"/>")) << part.toStdString();
  EXPECT_TRUE(part.contains("<formula2>C4</formula2>")) << part.toStdString();
  EXPECT_TRUE(part.contains("<autoFilter ref=\"A1:B3\"/>")) << part.toStdString();
  // A copied row keeps the height of the template row.
  EXPECT_TRUE(part.contains("<row r=\"3\" ht=\"20\" customHeight=\"1\">")) << part.toStdString();
  // The calculation chain lists formula cells by their old places. The part goes together with its
  // content type and its relationship, since either one left behind would name a part that is not
  // there.
  EXPECT_TRUE(testing::ReadPart(Path("out.xlsx"), "xl/calcChain.xml").isNull());
  EXPECT_FALSE(testing::ReadPart(Path("out.xlsx"), "[Content_Types].xml").contains("calcChain"));
  EXPECT_FALSE(testing::ReadPart(Path("out.xlsx"), "xl/_rels/workbook.xml.rels").contains("calcChain"));
  EXPECT_TRUE(testing::ReadPart(Path("out.xlsx"), "xl/workbook.xml").contains("<calcPr fullCalcOnLoad=\"1\"/>"));
  // The shared strings are carried over byte for byte, tags included, so the filled texts have to
  // be held outside this table.
  EXPECT_EQ(testing::ReadPart(Path("out.xlsx"), "xl/sharedStrings.xml"),
            testing::ReadPart(Path("parts.xlsx"), "xl/sharedStrings.xml"));
}

TEST_F(WorkbookFill, MarksTheWorkbookToRecomputeOnLoad) {
  struct TCase {
    const char* calc;
    const char* expected;
  };
  // A missing calcPr is added, and a missing attribute is put in as the first one. A value that is
  // present is replaced in place, so the other attributes, their order and even the single quotes
  // stay as they were.
  const TCase cases[] = {
      {"", "<calcPr fullCalcOnLoad=\"1\"/>"},
      {"<calcPr calcId=\"191029\"/>", "<calcPr fullCalcOnLoad=\"1\" calcId=\"191029\"/>"},
      {"<calcPr fullCalcOnLoad=\"0\" calcId=\"1\"/>", "<calcPr fullCalcOnLoad=\"1\" calcId=\"1\"/>"},
      {"<calcPr calcId=\"1\" fullCalcOnLoad='false'/>", "<calcPr calcId=\"1\" fullCalcOnLoad='1'/>"},
      {"<calcPr fullCalcOnLoad=\"1\"/>", "<calcPr fullCalcOnLoad=\"1\"/>"},
  };
  for (const TCase& c : cases) {
    std::map<QByteArray, QByteArray> parts = testing::OneSheetPackage(QStringLiteral("<sheetData/>"), {});
    // Puts the case's element at the end of the workbook part; the empty first case leaves the
    // part without one.
    parts["xl/workbook.xml"].replace("</workbook>", QByteArray(c.calc) + "</workbook>");
    testing::WritePackage(Path("calc.xlsx"), parts);
    // A report with no values and no tables is valid as long as the template has no tags.
    TTemplateReport().Run(Path("calc.xlsx"), Path("out.xlsx"));
    const QByteArray book = testing::ReadPart(Path("out.xlsx"), "xl/workbook.xml");
    EXPECT_TRUE(book.contains(c.expected)) << c.calc << "\n" << book.toStdString();
  }
}

TEST_F(WorkbookFill, FillsEverySheetFromItsOwnTable) {
  {
    lxw_workbook* book = workbook_new(QFile::encodeName(Path("two.xlsx")).constData());
    lxw_worksheet* master = workbook_add_worksheet(book, "Master");
    worksheet_write_string(master, 0, 0, "<#Dataset.Name>", nullptr);
    worksheet_write_string(master, 1, 0, "<#Title>", nullptr);
    lxw_worksheet* detail = workbook_add_worksheet(book, "Detail");
    worksheet_write_string(detail, 0, 0, "<#Title>", nullptr);
    worksheet_write_string(detail, 1, 0, "<#SubDataSet.Line>", nullptr);
    // The row names both tables. A row can be repeated for one table only, so this cell makes the
    // first run fail.
    worksheet_write_string(detail, 1, 1, "<#Dataset.Name> / <#SubDataSet.Line>", nullptr);
    worksheet_write_formula(detail, 2, 0, "=COUNTA(A2:A2)", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  }
  TVectorTable master({QStringLiteral("Name")}, {{QStringLiteral("m1")}, {QStringLiteral("m2")}});
  TVectorTable detail({QStringLiteral("Line")}, {{1}, {2}, {3}});
  TTemplateReport report;
  report.SetValue(QStringLiteral("Title"), QStringLiteral("T"));
  report.AddTable(QStringLiteral("Dataset"), &master);
  report.AddTable(QStringLiteral("SubDataSet"), &detail);
  EXPECT_THROW(report.Run(Path("two.xlsx"), Path("out.xlsx")), EWorkbookError);  // two tables in a row

  // Passing null takes the table away. "Dataset.Name" can then be set as an ordinary value, and
  // the same row has just SubDataSet to repeat for.
  report.AddTable(QStringLiteral("Dataset"), nullptr);
  report.SetValue(QStringLiteral("Dataset.Name"), QStringLiteral("v"));  // a dotted value once no table has the name
  report.Run(Path("two.xlsx"), Path("out.xlsx"));
  const QJsonArray sheets = testing::ReadBack(Path("out.xlsx")).value(u"sheets").toArray();
  ASSERT_EQ(sheets.size(), 2);
  const QJsonObject first = sheets.at(0).toObject().value(u"cells").toObject();
  EXPECT_EQ(first.value(u"A1"), QJsonValue("v"));
  EXPECT_EQ(first.value(u"A2"), QJsonValue("T"));
  const QJsonObject second = sheets.at(1).toObject().value(u"cells").toObject();
  // Three lines turn row 2 into rows 2 to 4 and move the formula from row 3 to 5, with its range
  // grown to A2:A4. A tag alone in column A gives numbers, and the mixed text in column B repeats
  // the plain value "v" in each copy.
  const std::map<QString, QJsonValue> expected = {
      {"A1", "T"},     {"A2", 1}, {"B2", "v / 1"}, {"A3", 2},
      {"B3", "v / 2"}, {"A4", 3}, {"B4", "v / 3"}, {"A5", "=COUNTA(A2:A4)"}};
  for (const auto& [cell, value] : expected) EXPECT_EQ(second.value(cell), value) << cell.toStdString();
  EXPECT_EQ(second.size(), static_cast<qsizetype>(expected.size()));
}

TEST_F(WorkbookFill, FillsSheetsWithPrefixedElements) {
  auto parts = testing::OneSheetPackage(QString(), {});
  // Replaces the whole sheet part with one whose elements carry the prefix x, which is valid XML
  // for the same names. Rows, formulas and merges must be recognised just as without it.
  parts["xl/worksheets/sheet1.xml"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
      "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>&lt;#Dataset.Name&gt;</x:t></x:is></x:c>"
      "<x:c r=\"B1\"><x:f>LEN(A1)</x:f></x:c></x:row>"
      "<x:row r=\"2\"><x:c r=\"B2\"><x:f>SUM(B1:B1)</x:f></x:c></x:row></x:sheetData>"
      "<x:mergeCells><x:mergeCell ref=\"A2:A3\"/></x:mergeCells></x:worksheet>";
  testing::WritePackage(Path("prefixed.xlsx"), parts);
  // Two records move row 2 to row 3: LEN(A1) becomes LEN(A2) in the copy, SUM(B1:B1) becomes
  // SUM(B1:B2), and the merge A2:A3 becomes A3:A4.
  TVectorTable rows({QStringLiteral("Name")}, {{QStringLiteral("ab")}, {QStringLiteral("cde")}});
  TTemplateReport report;
  report.AddTable(QStringLiteral("Dataset"), &rows);
  report.Run(Path("prefixed.xlsx"), Path("out.xlsx"));
  const QJsonObject sheet = FirstSheet(testing::ReadBack(Path("out.xlsx")));
  const QJsonObject cells = sheet.value(u"cells").toObject();
  EXPECT_EQ(cells.value(u"A1"), QJsonValue("ab"));
  EXPECT_EQ(cells.value(u"A2"), QJsonValue("cde"));
  EXPECT_EQ(cells.value(u"B2"), QJsonValue("=LEN(A2)"));
  EXPECT_EQ(cells.value(u"B3"), QJsonValue("=SUM(B1:B2)"));
  EXPECT_EQ(Strings(sheet.value(u"merged")), QStringList{QStringLiteral("A3:A4")});
}

TEST_F(WorkbookFill, RefusesUnknownTagsAndDamagedTemplates) {
  struct TCase {
    QString sheet_row;  // the cells of row 1
    QString message;    // a part of the error
  };
  // In order: a value never set, an unknown table, an unknown field, two known tables in one row,
  // and broken XML. The last one closes its row early and leaves an unfinished "<row" before the
  // closing tags.
  const TCase cases[] = {
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>&lt;#Missing&gt;</t></is></c>", "значение тега <#Missing> не задано"},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>x &lt;#Nope.Name&gt;</t></is></c>",
       "в теге <#Nope.Name> указана неизвестная таблица Nope"},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>&lt;#Dataset.Nope&gt;</t></is></c>",
       "в теге <#Dataset.Nope> указано поле Nope, которого нет в таблице Dataset"},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>&lt;#Dataset.Name&gt;</t></is></c>"
       "<c r=\"B1\" t=\"inlineStr\"><is><t>&lt;#Other.Name&gt;</t></is></c>",
       "теги разных таблиц: Dataset и Other"},
      {"<c r=\"A1\"><v>1</v></c></row><row", "xl/worksheets/sheet1.xml повреждена"},
  };
  TVectorTable dataset({QStringLiteral("Name")}, {{QStringLiteral("a")}});
  TVectorTable other({QStringLiteral("Name")}, {{QStringLiteral("b")}});
  for (const TCase& c : cases) {
    testing::WritePackage(
        Path("bad.xlsx"),
        testing::OneSheetPackage(QStringLiteral("<sheetData><row r=\"1\">%1</row></sheetData>").arg(c.sheet_row), {}));
    TTemplateReport report;
    report.AddTable(QStringLiteral("Dataset"), &dataset);
    report.AddTable(QStringLiteral("Other"), &other);
    try {
      report.Run(Path("bad.xlsx"), Path("out.xlsx"));
      // Reached only when Run returns normally, which is itself the failure. The catch block then
      // checks that the message names both the cause and the template file.
      ADD_FAILURE() << "no error for " << c.message.toStdString();
    } catch (const EWorkbookError& error) {
      EXPECT_TRUE(error.Message().contains(c.message)) << error.Message().toStdString();
      EXPECT_TRUE(error.Message().contains(Path("bad.xlsx"))) << error.Message().toStdString();
    }
    // A refused template must leave no target, not even for the damaged sheet, whose fault shows
    // up in the middle of reading.
    EXPECT_FALSE(QFile::exists(Path("out.xlsx")));
  }
}

TEST_F(WorkbookFill, ReportsProgressAndRefusesSheetsPastTheLastRow) {
  std::vector<std::vector<QVariant>> values;
  for (int i = 0; i < 2500; ++i) values.push_back({i});
  TVectorTable rows({QStringLiteral("N")}, values);
  // Builds a sheet with a single band row at the given position, so the same table can be tried at
  // the top and at the very end of a sheet.
  const auto band_at = [](int64_t row) {
    return testing::OneSheetPackage(
        QStringLiteral("<sheetData><row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>&lt;#Dataset.N&gt;</t></is>"
                       "</c></row></sheetData>")
            .arg(row),
        {});
  };
  testing::WritePackage(Path("band.xlsx"), band_at(1));
  TTemplateReport report;
  report.AddTable(QStringLiteral("Dataset"), &rows);
  std::vector<int64_t> progress;
  report.OnProgress = [&](int64_t written) { progress.push_back(written); };
  report.Run(Path("band.xlsx"), Path("out.xlsx"));
  // Progress comes after every 1000 rows, so 2500 rows give two calls and the remaining 500 give
  // none.
  EXPECT_EQ(progress, (std::vector<int64_t>{1000, 2000}));
  const QJsonObject sheet = FirstSheet(testing::ReadBack(Path("out.xlsx")));
  EXPECT_EQ(sheet.value(u"max_row").toInt(), 2500);
  // The values start at 0, so row 2500 holds 2499.
  EXPECT_EQ(sheet.value(u"cells").toObject().value(u"A2500"), QJsonValue(2499));

  // 2,500 copies from row 1,046,077 on end on the sheet's last row; one
  // row further is refused before anything is written.
  testing::WritePackage(Path("band.xlsx"), band_at(1046077));
  // The last copy lands on 1046077 + 2500 - 1 = 1048576, the last row a sheet has.
  report.Run(Path("band.xlsx"), Path("out.xlsx"));
  testing::WritePackage(Path("band.xlsx"), band_at(1046078));
  try {
    // A new name is needed here: out.xlsx exists from the runs above and could not show that
    // nothing was written.
    report.Run(Path("band.xlsx"), Path("late.xlsx"));
    ADD_FAILURE() << "no error";
  } catch (const EWorkbookError& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("занял бы 1048577 строк, а лист вмещает не больше 1048576")))
        << error.Message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(Path("late.xlsx")));
}

TEST_F(WorkbookFill, KeepsCellsInOrderWithinTheSheetsColumnsAndRows) {
  // Three records with the value 7. They turn row 2 into rows 2 to 4, so the formula row moves
  // from 3 to 5.
  std::vector<std::vector<QVariant>> values(3, {7});
  TVectorTable rows({QStringLiteral("N")}, values);
  // A cell out of order counts on from the one before; cells past the last
  // column are dropped; whole-column ranges stay on the sheet.
  testing::WritePackage(
      Path("odd.xlsx"),
      testing::OneSheetPackage(
          QStringLiteral("<sheetData><row r=\"1\"><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c>"
                         "<c r=\"XFD1\"><v>9</v></c><c><v>10</v></c><c r=\"B1\"><v>2</v></c></row>"
                         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>&lt;#Dataset.N&gt;</t></is></c></row>"
                         "<row r=\"3\"><c r=\"A3\"><f>SUM(A1:A1048576)+A1048576</f></c></row></sheetData>"
                         "<conditionalFormatting sqref=\"B1:B1048576\"><cfRule type=\"cellIs\" priority=\"1\" "
                         "operator=\"equal\"><formula>0</formula></cfRule></conditionalFormatting>"),
          {}));
  TTemplateReport report;
  report.AddTable(QStringLiteral("Dataset"), &rows);
  report.Run(Path("odd.xlsx"), Path("out.xlsx"));
  const QByteArray part = testing::ReadPart(Path("out.xlsx"), "xl/worksheets/sheet1.xml");
  // A1 comes after C1 and so becomes D1. XFD is the last column, so the cell without a reference
  // after it has no place left, and neither has B1 that follows; both are dropped.
  EXPECT_TRUE(part.contains("<c r=\"C1\"><v>3</v></c><c r=\"D1\"><v>1</v></c><c r=\"XFD1\"><v>9</v></c></row>"))
      << part.toStdString();
  EXPECT_FALSE(part.contains("XFE")) << part.toStdString();
  // The band adds two rows, which would push the single reference A1048576 off the sheet, so it
  // becomes #REF!. The range to the same row is cut at the last row instead and remains usable.
  EXPECT_TRUE(part.contains("<f>SUM(A1:A1048576)+#REF!</f>")) << part.toStdString();
  EXPECT_TRUE(part.contains("sqref=\"B1:B1048576\"")) << part.toStdString();
  const QJsonObject sheet = FirstSheet(testing::ReadBack(Path("out.xlsx")));
  EXPECT_EQ(sheet.value(u"cells").toObject().value(u"D1"), QJsonValue(1));
}

TEST_F(WorkbookFill, RefusesBinaryWorkbooksAndOtherFiles) {
  struct TCase {
    QByteArray bytes;
    QString message;
  };
  std::vector<TCase> cases = {
      {QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'),
       "— книга в двоичном формате Excel 97-2003; шаблоном может быть только книга в формате Office Open XML (.xlsx)"},
      {"name;qty\nx;1\n", "не является книгой в формате Office Open XML (.xlsx)"},
      {"", "не является книгой в формате Office Open XML (.xlsx)"},
  };
  // A real zip archive with a workbook part but no sheets. It gets past the check of the file
  // format and is refused with a reason of its own at the end of the message.
  testing::WritePackage(Path("sheetless.zip"), {{"xl/workbook.xml", "<workbook/>"}, {"a.txt", "a"}});
  QFile sheetless(Path("sheetless.zip"));
  ASSERT_TRUE(sheetless.open(QIODevice::ReadOnly));
  cases.push_back({sheetless.readAll(), "не является книгой в формате Office Open XML (.xlsx): в нём нет листов"});
  for (const TCase& c : cases) {
    // Every case is written under the same name, so the content and not the extension decides the
    // message. Opening for writing empties the file, which is what makes the empty case truly
    // empty.
    QFile file(Path("old.xls"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    TTemplateReport report;
    try {
      report.Run(Path("old.xls"), Path("out.xlsx"));
      ADD_FAILURE() << "no error for " << c.message.toStdString();
    } catch (const EWorkbookError& error) {
      // The whole message is compared, so a case cannot pass with the text of another one.
      EXPECT_EQ(error.Message(), QStringLiteral("Файл ") + Path("old.xls") + u' ' + c.message)
          << error.Message().toStdString();
    }
  }
  TTemplateReport report;
  // A template that does not exist is a file error, reported with a different exception than a
  // file with the wrong content.
  EXPECT_THROW(report.Run(Path("missing.xlsx"), Path("out.xlsx")), vcl::EFileError);
}

TEST_F(WorkbookFill, RefusesPartsTooLargeToHold) {
  // Shared strings that unpack past the 256 MiB held in memory.
  testing::WritePackage(Path("large.xlsx"), testing::OneSheetPackage(QStringLiteral("<sheetData/>"), {}));
  // One byte over the limit: 256 MiB is 268435456 bytes. The filling is not valid XML, yet the
  // message speaks of the size, so the size is checked before the content can be called damaged.
  testing::AddLargePart(Path("large.xlsx"), "xl/sharedStrings.xml", (int64_t{256} << 20) + 1, QByteArray(), '<');
  TTemplateReport report;
  try {
    report.Run(Path("large.xlsx"), Path("out.xlsx"));
    ADD_FAILURE() << "no error";
  } catch (const EWorkbookError& error) {
    EXPECT_EQ(error.Message(),
              QStringLiteral("Файл %1: часть книги xl/sharedStrings.xml больше 256 МБ").arg(Path("large.xlsx")));
  }
}

TEST_F(WorkbookFill, RefusesTextsTooLongToHold) {
  // A sheet whose one cell unpacks to 512 MiB of text: the fill stops at
  // 16 MiB without holding the rest.
  testing::WritePackage(Path("long.xlsx"), testing::OneSheetPackage(QStringLiteral("<sheetData/>"), {}));
  // The part opens a cell's text and then continues with "x" without closing it, so a reader that
  // waits for the end of the text would gather all 512 MiB.
  testing::AddLargePart(Path("long.xlsx"), "xl/worksheets/sheet1.xml", int64_t{512} << 20,
                        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>", 'x');
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  try {
    TTemplateReport().Run(Path("long.xlsx"), Path("out.xlsx"));
    ADD_FAILURE() << "no error";
  } catch (const EWorkbookError& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("часть книги xl/worksheets/sheet1.xml повреждена")))
        << error.Message().toStdString();
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the peak memory of the process, so the difference shows how far the fill raised
  // it. The bound is 256 MiB, half the size of the text, so holding all of it would go over.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024);  // KiB
  EXPECT_FALSE(QFile::exists(Path("out.xlsx")));
}

TEST_F(WorkbookFill, KeepsThePreviousTargetWhenTheFillFails) {
  WriteInvoiceTemplate(Path("invoice.xlsx"));
  QFile previous(Path("out.xls"));
  ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
  previous.write("the previous report");
  previous.close();
  TTemplateReport report;  // no title: the fill fails
  TVectorTable rows = InvoiceRows(3);
  report.AddTable(QStringLiteral("Dataset"), &rows);
  // The template's first row asks for Title, which has no value here, so the run fails when a
  // target is already in place. The earlier file has to survive whole, which rules out writing
  // straight into it.
  EXPECT_THROW(report.Run(Path("invoice.xlsx"), Path("out.xls")), EWorkbookError);
  QFile kept(Path("out.xls"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("the previous report"));
  const QByteArray template_bytes = [&] {
    QFile file(Path("invoice.xlsx"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  // The same failure with the template as its own target: a fill that emptied the target first
  // would destroy the template.
  EXPECT_THROW(report.Run(Path("invoice.xlsx"), Path("invoice.xlsx")), EWorkbookError);
  QFile same(Path("invoice.xlsx"));
  ASSERT_TRUE(same.open(QIODevice::ReadOnly));
  EXPECT_EQ(same.readAll(), template_bytes);
  // Just the two known files are listed, so a failed run leaves no half-written copy beside them.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
            (QStringList{QStringLiteral("invoice.xlsx"), QStringLiteral("out.xls")}));
}

TEST_F(WorkbookFill, FillsATemplateOverItself) {
  WriteInvoiceTemplate(Path("invoice.xlsx"));
  TVectorTable rows = InvoiceRows(2);
  TTemplateReport report;
  report.SetValue(QStringLiteral("Title"), QStringLiteral("Сам в себя"));
  report.SetValue(QStringLiteral("Amount"), 1);
  report.AddTable(QStringLiteral("Dataset"), &rows);
  // The template is still being read while the result is made, so the result may take its place
  // only when it is complete. Afterwards the file holds the values and no tags, so it no longer
  // serves as a template.
  report.Run(Path("invoice.xlsx"), Path("invoice.xlsx"));
  const QJsonObject cells = FirstSheet(testing::ReadBack(Path("invoice.xlsx"))).value(u"cells").toObject();
  EXPECT_EQ(cells.value(u"A1"), QJsonValue("Отчёт: Сам в себя"));
  EXPECT_EQ(cells.value(u"B6"), QJsonValue("Шурупы"));
  // Two records fill rows 5 and 6, which puts the total in row 7 with the range E5:E6.
  EXPECT_EQ(cells.value(u"E7"), QJsonValue("=SUM(E5:E6)"));
  // The finished result replaced the template and left nothing else in the folder.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("invoice.xlsx")});
}

TEST_F(WorkbookFill, CreatesAnEmptyWorkbook) {
  // The result must open as a workbook with one sheet and no cells, here too under an .xls name.
  CreateEmptyWorkbook(Path("new.xls"));
  const QJsonObject book = testing::ReadBack(Path("new.xls"));
  const QJsonArray sheets = book.value(u"sheets").toArray();
  ASSERT_EQ(sheets.size(), 1);
  EXPECT_EQ(sheets.at(0).toObject().value(u"name").toString(), QStringLiteral("Sheet1"));
  EXPECT_TRUE(sheets.at(0).toObject().value(u"cells").toObject().isEmpty());
  // Missing folders are not created; the call fails with the same exception type as a refused
  // template.
  EXPECT_THROW(CreateEmptyWorkbook(Path("no/such/folder/new.xls")), EWorkbookError);
}

}  // namespace
}  // namespace tabulon::workbook
