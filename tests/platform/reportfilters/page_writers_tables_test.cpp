// The table writers read back by tools of their own (openpyxl, xlrd,
// odfpy, python-docx, dbfread, an XML parser): every cell where the CSV
// filter places it, sheets holding all pages' rows, documents a table a
// page; and what each refuses.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "tests/platform/reportfilters/page_writers_fixture.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::reportfilters {
namespace {

using testing::ExportPages;
using testing::FillDocument;

// Exports documents through the table writers and has a Python script read the files back as JSON,
// which TablesOf turns into tables of rows of strings. The parameterised test compares these with
// the grid built from the same printer, either page by page or, through Joined, as one run of
// rows. The remaining tests look at what that comparison leaves open: page breaks in the packed
// XML, field names and cut values in DBF, and a refused export. A printer has to be filled before
// it is exported.
std::vector<std::vector<QStringList>> TablesOf(const QJsonArray& json) {
  std::vector<std::vector<QStringList>> tables;
  for (const QJsonValue& table : json) {
    std::vector<QStringList> rows;
    for (const QJsonValue& row : table.toArray()) {
      QStringList cells;
      for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
      rows.push_back(cells);
    }
    tables.push_back(rows);
  }
  return tables;
}

// Runs the reader script for one format and returns its JSON object. A failed run is reported
// without ending the test, since a function that returns a value cannot use the ASSERT macros;
// output that does not parse gives an empty object, and the callers' size checks then fail.
QJsonObject ReadTables(const char* format, const QString& path) {
  const testing::TProgramResult read = testing::RunProgram(
      QStringLiteral("/usr/bin/python3"), {QStringLiteral(TABULON_READ_TABLES_SCRIPT), QLatin1String(format), path});
  EXPECT_EQ(read.exit_code, 0) << read.err.toStdString();
  return QJsonDocument::fromJson(read.out).object();
}

// Puts the pages' rows one after another in page order, the layout expected of a single sheet.
// Three document pages of four rows each, a heading and three data rows, give twelve rows.
std::vector<QStringList> Joined(const std::vector<std::vector<QStringList>>& tables) {
  std::vector<QStringList> rows;
  for (const auto& t : tables) rows.insert(rows.end(), t.begin(), t.end());
  return rows;
}

struct TableCase {
  const char* extension;
  const char* reader;
  bool table_per_page;  // documents: a table a page; else one sheet
};

// Adds no state of its own; it exists so that the TEST_P below runs once for each TableCase.
class TableWriters : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableWriters, CellsReadBackWhereTheCsvFilterPlacesThem) {
  const TableCase c = GetParam();
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  // The file name gets the extension in lower case while the writer is asked for in capitals.
  const QString path = dir.filePath(QStringLiteral("out.") + QString::fromLatin1(c.extension).toLower());
  ExportPages(printer, QString::fromLatin1(c.extension), path);

  // GridTables drops the empty cells at the end of a row, so the reader has to do the same: a
  // heading row is one cell, not three.
  const auto expected = testing::GridTables(printer);
  const auto read = TablesOf(ReadTables(c.reader, path).value(QStringLiteral("tables")).toArray());
  if (c.table_per_page) {
    // A differing table count ends the test here, before the loop indexes expected by the tables
    // read.
    ASSERT_EQ(read.size(), expected.size());
    for (size_t t = 0; t < read.size(); ++t) EXPECT_EQ(read[t], expected[t]) << "table " << t;
  } else {
    ASSERT_EQ(read.size(), 1U);
    EXPECT_EQ(read[0], Joined(expected));
  }
  // The values that need escaping or a code page came through as text.
  const std::vector<QStringList> rows = Joined(read);
  ASSERT_GE(rows.size(), 3U);
  // Row 0 is the heading of page 1, so the data rows start at 1. Their amounts are page times 100
  // plus the row's index, which makes the first one 100.
  EXPECT_EQ(rows[1].value(0), QStringLiteral("O'Brien & <Co>"));
  EXPECT_EQ(rows[2].value(1), QString::fromUtf8("Москва"));
  EXPECT_EQ(rows[3].value(0), QStringLiteral("two  spaces"));
  EXPECT_EQ(rows[1].value(2), QStringLiteral("100"));
  // The export leaves its target as the only file in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

// The extension doubles as the test's name suffix, so it must stay unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Formats, TableWriters,
                         ::testing::Values(TableCase{"XLSX", "xlsx", false}, TableCase{"ODS", "ods", false},
                                           TableCase{"XML", "xml", false}, TableCase{"DBF", "dbf", false},
                                           TableCase{"BIFF", "biff", false}, TableCase{"ODT", "odt", true},
                                           TableCase{"ODF", "odf", true}, TableCase{"DOCX", "docx", true}),
                         [](const auto& info) { return std::string(info.param.extension); });

// Documents start each page after the first on a new page of their own:
// two breaks for three pages.
TEST(TableWriters, DocumentsBreakThePageBeforeEachLaterPage) {
  struct Case {
    const char* extension;
    const char* part;
    const char* page_break;
  };
  const Case cases[] = {{"ODT", "content.xml", "table:style-name=\"Page\""},
                        {"ODF", "content.xml", "table:style-name=\"Page\""},
                        {"DOCX", "word/document.xml", "<w:br w:type=\"page\"/>"}};
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.") + QString::fromLatin1(c.extension).toLower());
    ExportPages(printer, QString::fromLatin1(c.extension), path);
    const testing::TProgramResult part =
        testing::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QString::fromLatin1(c.part)});
    ASSERT_EQ(part.exit_code, 0) << c.extension;
    // The break marker is counted in the raw XML: pages 2 and 3 carry it, page 1 does not.
    EXPECT_EQ(part.out.count(c.page_break), 2) << c.extension;
    // In the ODT and ODF content the first page's table has no style after its name, as that style
    // would put a break before page 1.
    EXPECT_FALSE(part.out.contains("table:name=\"Page1\" table:style-name")) << c.extension;
  }
}

TEST(TableWriters, DbfFieldsAreNamedAndSizedByColumn) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  printer.BeginDoc();
  report::TQRPage page(QSizeF(794, 1123));
  page.Add(testing::PageRun(10, 10, 100, QStringLiteral("a")));
  // 300 characters, more than a character field takes, in a second column that the other row
  // leaves empty.
  page.Add(testing::PageRun(200, 10, 400, QString(300, QLatin1Char('x'))));
  page.Add(testing::PageRun(10, 40, 100, QString::fromUtf8("Ёлка")));
  printer.AddPage(page);
  printer.EndDoc();
  const QString path = dir.filePath(QStringLiteral("t.dbf"));
  ExportPages(printer, QStringLiteral("dbf"), path);
  const QJsonObject read = ReadTables("dbf", path);
  // Fields are named by column position, not by any text on the page.
  EXPECT_EQ(read.value(QStringLiteral("fields")).toArray(), (QJsonArray{QStringLiteral("F1"), QStringLiteral("F2")}));
  const auto rows = Joined(TablesOf(read.value(QStringLiteral("tables")).toArray()));
  // A value past the widest character field is cut at 254 bytes.
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0], (QStringList{QStringLiteral("a"), QString(254, QLatin1Char('x'))}));
  EXPECT_EQ(rows[1], QStringList{QString::fromUtf8("Ёлка")});
}

// Columns beyond what a dBase III table holds are refused, naming the
// file and the limit; the file written before stays as it was.
TEST(TableWriters, DbfRefusesMoreColumnsThanATableHolds) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  printer.BeginDoc();
  report::TQRPage page(QSizeF(2000, 100));
  // Left edges 10 apart are too far from each other to be joined, so the 129 runs make 129
  // columns, one more than the limit of 128.
  for (int c = 0; c < 129; ++c) page.Add(testing::PageRun(c * 10, 10, 8, QStringLiteral("v")));
  printer.AddPage(page);
  printer.EndDoc();
  const QString path = dir.filePath(QStringLiteral("wide.dbf"));
  // An earlier file under the target's name shows whether a refused export touches it.
  testing::WriteAll(path, "earlier");
  try {
    ExportPages(printer, QStringLiteral("DBF"), path);
    FAIL() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("128"))) << e.Message().toStdString();
  }
  EXPECT_EQ(testing::ReadAll(path), QByteArray("earlier"));
  // The listing includes hidden entries, so a temporary file left behind would show up here as
  // well.
  EXPECT_EQ(testing::FolderNames(dir.path()), QStringList{QStringLiteral("wide.dbf")});
}

}  // namespace
}  // namespace tabulon::reportfilters
