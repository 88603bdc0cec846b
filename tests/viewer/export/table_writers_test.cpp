// The table writers' type maps and the data-packet writer: binary and XML
// files that our client dataset, xmllint and Python read back with every
// value, fields copied by position whatever the titles, the created names
// back in the titles, an empty dataset, and a failure that leaves the
// previous file as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/type_words.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_set.h"
#include "platform/rtl/exceptions.h"
#include "tests/viewer/export/export_fixtures.h"
#include "viewer/export/table_writers.h"

namespace tabulon::viewer {
namespace {

using db::TFieldType;
using testing::FilesIn;
using testing::ReadFile;
using testing::TRecordingProgress;
using W = TTableWriterKind;

// Checks the type map of the three table writers, then writes real files and reads them back. The
// usual path is a table from the fixtures, a column list from ColumnsOf, the writer, a fresh
// dataset that loads the file, and a comparison of field texts. PacketWriterTest registers the
// engine entry and supplies a temporary folder, and BdeWriterTest builds on it. The writers change
// the column titles in place, so tests read the created names from the same list they passed in. A
// recording progress serves to check the percentages or to force a stop.
TEST(MapExportFieldTypeTest, EachWriterHasItsMap) {
  // Each source type whose result depends on the writer is listed for all three. The last three
  // rows show types that pass through with their size unchanged.
  const struct {
    TFieldType source;
    int size;
    W writer;
    TFieldType type;
    int new_size;
  } cases[] = {
      {TFieldType::ftAutoInc, 0, W::twDbfPack, TFieldType::ftInteger, 0},
      {TFieldType::ftAutoInc, 0, W::twBde, TFieldType::ftInteger, 0},
      {TFieldType::ftAutoInc, 0, W::twClientDataSet, TFieldType::ftInteger, 0},
      {TFieldType::ftCurrency, 3, W::twDbfPack, TFieldType::ftFloat, 0},
      {TFieldType::ftCurrency, 3, W::twBde, TFieldType::ftCurrency, 3},
      {TFieldType::ftCurrency, 3, W::twClientDataSet, TFieldType::ftCurrency, 3},
      {TFieldType::ftBCD, 2, W::twDbfPack, TFieldType::ftFloat, 0},
      {TFieldType::ftBCD, 2, W::twBde, TFieldType::ftFloat, 0},
      {TFieldType::ftBCD, 2, W::twClientDataSet, TFieldType::ftBCD, 2},
      {TFieldType::ftLargeint, 0, W::twDbfPack, TFieldType::ftLargeint, 0},
      {TFieldType::ftLargeint, 0, W::twBde, TFieldType::ftBCD, 0},
      {TFieldType::ftLargeint, 0, W::twClientDataSet, TFieldType::ftLargeint, 0},
      {TFieldType::ftTime, 0, W::twDbfPack, TFieldType::ftDateTime, 0},
      {TFieldType::ftTime, 0, W::twBde, TFieldType::ftDateTime, 0},
      {TFieldType::ftTime, 0, W::twClientDataSet, TFieldType::ftTime, 0},
      {TFieldType::ftFMTBcd, 4, W::twDbfPack, TFieldType::ftFMTBcd, 4},
      {TFieldType::ftString, 25, W::twDbfPack, TFieldType::ftString, 25},
      {TFieldType::ftWideString, 25, W::twBde, TFieldType::ftWideString, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(db::FieldTypeName(c.source).toStdString() + " writer " + std::to_string(static_cast<int>(c.writer)));
    // The size goes in and comes back through the same variable: ftCurrency with size 3 becomes
    // ftFloat with 0 for twDbfPack, but keeps the 3 for twBde.
    int size = c.size;
    EXPECT_EQ(MapExportFieldType(c.writer, c.source, size), c.type);
    EXPECT_EQ(size, c.new_size);
  }
}

// The columns point at fields of the dataset, so it must outlive the list. A title may differ from
// the field's name, as the title tests need.
std::vector<TChosenColumn> ColumnsOf(db::TDataSet& ds, const std::vector<std::pair<const char*, QString>>& chosen) {
  std::vector<TChosenColumn> columns;
  for (const auto& [field, title] : chosen) columns.push_back({ds.FindField(field), title});
  return columns;
}

// Every value's text of a dataset, row by row, from the first record.
std::vector<QStringList> Texts(db::TDataSet& ds) {
  std::vector<QStringList> rows;
  // This moves the dataset's cursor and leaves it at the end, so a caller that reads single
  // records afterwards calls First again. Null gets a text of its own, which keeps it apart from
  // an empty string: the notes of rows 2 and 5 of the small table differ in just that.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    QStringList row;
    for (int i = 0; i < ds.Fields().Count(); ++i)
      row << (ds.Fields()[i]->IsNull() ? QStringLiteral("<null>") : ds.Fields()[i]->AsString());
    rows.push_back(row);
  }
  return rows;
}

class PacketWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test body, so the entry is registered before a client dataset is used.
    db::RegisterEngineEntry(&DllGetClassObject);
    // A failed assertion in SetUp makes gtest skip the test body, so nothing is written to a bad
    // path.
    ASSERT_TRUE(dir_.isValid());
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // gtest builds a new fixture object for each test, so each starts with an empty folder, which is
  // removed with the object.
  QTemporaryDir dir_;
};

TEST_F(PacketWriterTest, BinaryAndXmlFilesReloadWithEveryValue) {
  auto source = testing::MakeSmallTable();
  const std::vector<QStringList> expected = Texts(*source);
  // The extension picks the format, and the upper-case name shows that its case doesn't matter.
  for (const char* name : {"table.cds", "table.xml", "TABLE.XML"}) {
    SCOPED_TRACE(name);
    // Built anew for each file, because the writer may have changed the titles.
    auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NAME", "NAME"}, {"PRICE", "PRICE"}, {"NOTE", "NOTE"}});
    TRecordingProgress progress;
    WriteClientDataSetFile(Path(name), *source, columns, &progress);
    // Five rows give one report each: row 1 of 5 is 20 percent, row 5 is 100.
    EXPECT_EQ(progress.percents, (std::vector<int>{20, 40, 60, 80, 100}));
    const QByteArray bytes = ReadFile(Path(name));
    if (QString(name).endsWith("cds")) {
      EXPECT_TRUE(bytes.startsWith(QByteArray("\x96\x19\xE0\xBD", 4)));
    } else {
      EXPECT_TRUE(bytes.startsWith("<?xml")) << bytes.left(40).toStdString();
      // Other parsers than our own must accept the file too: xmllint checks that it is well
      // formed, and Python counts 4 FIELD and 5 ROW elements.
      const auto lint = testing::RunProgram("xmllint", {"--noout", Path(name)});
      EXPECT_EQ(lint.exit_code, 0) << lint.err.toStdString();
      const auto python = testing::RunPython(
          "import sys, xml.etree.ElementTree as E\n"
          "root = E.parse(sys.argv[1]).getroot()\n"
          "print(len(root.findall('.//FIELD')), len(root.findall('.//ROW')))\n",
          {Path(name)});
      EXPECT_EQ(python.exit_code, 0) << python.err.toStdString();
      EXPECT_EQ(python.out.trimmed(), "4 5");
    }
    db::TClientDataSet reloaded;
    reloaded.LoadFromFile(Path(name));
    ASSERT_EQ(reloaded.Fields().Count(), 4);
    // NOTE must stay wide, since the Chinese text in row 4 has no windows-1251 form.
    EXPECT_EQ(reloaded.Fields()[3]->DataType(), TFieldType::ftWideString);
    EXPECT_EQ(Texts(reloaded), expected);
  }
}

TEST_F(PacketWriterTest, FieldsAreCopiedByPositionWhateverTheTitles) {
  auto source = testing::MakeSmallTable();
  const QString long_title = QString(40, QLatin1Char('L'));
  // Each title is a case of its own. "x" equals "X" but for case and becomes "x1", the 40 letters
  // are cut to 31, and the empty title takes the field's name. NAME comes before ID, unlike in the
  // source, so a copy by source order would show up in the values below.
  auto columns = ColumnsOf(*source, {{"NAME", "X"}, {"ID", "x"}, {"PRICE", long_title}, {"NOTE", ""}});
  // The progress is optional; null writes without reports.
  WriteClientDataSetFile(Path("t.cds"), *source, columns, nullptr);
  const QStringList titles{columns[0].title, columns[1].title, columns[2].title, columns[3].title};
  EXPECT_EQ(titles, (QStringList{"X", "x1", QString(31, QLatin1Char('L')), "NOTE"}));
  db::TClientDataSet reloaded;
  reloaded.LoadFromFile(Path("t.cds"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reloaded.Fields()[i]->FieldName(), titles[i]);
  reloaded.First();
  EXPECT_EQ(reloaded.Fields()[0]->AsString(), "Say \"hi\"");
  EXPECT_EQ(reloaded.Fields()[1]->AsString(), "1");
  EXPECT_EQ(reloaded.Fields()[2]->AsString(), "2,5");
  EXPECT_EQ(reloaded.Fields()[3]->AsString(), "Привет");
}

TEST_F(PacketWriterTest, AnEmptyDatasetGivesTheFieldsAndNoRows) {
  auto source = testing::MakeEmptySmallTable();
  auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NOTE", "Заметка"}});
  TRecordingProgress progress;
  WriteClientDataSetFile(Path("empty.xml"), *source, columns, &progress);
  // Reports come with rows, so an empty table makes none, not even 100.
  EXPECT_TRUE(progress.percents.empty());
  db::TClientDataSet reloaded;
  reloaded.LoadFromFile(Path("empty.xml"));
  ASSERT_EQ(reloaded.Fields().Count(), 2);
  EXPECT_EQ(reloaded.Fields()[1]->FieldName(), "Заметка");
  EXPECT_EQ(reloaded.RecordCount(), 0);
}

TEST_F(PacketWriterTest, AFailureLeavesThePreviousFileAndNoOther) {
  auto source = testing::MakeSmallTable();
  // Known content in the target shows later whether a failed write touched it.
  testing::WriteFile(Path("t.cds"), "previous");
  std::vector<TChosenColumn> none;
  // No columns: refused before anything is written.
  EXPECT_THROW(WriteClientDataSetFile(Path("t.cds"), *source, none, nullptr), db::EDatabaseError);
  auto columns = ColumnsOf(*source, {{"ID", "ID"}});
  TRecordingProgress progress;
  // The first question is answered no and the second yes, so the write is broken off after it has
  // begun.
  progress.stop_at = 2;
  EXPECT_THROW(WriteClientDataSetFile(Path("t.cds"), *source, columns, &progress), vcl::EAbort);
  // The source must come out of the exception usable: still open, and with its controls enabled
  // again.
  EXPECT_TRUE(source->Active());
  EXPECT_FALSE(source->ControlsDisabled());
  EXPECT_EQ(ReadFile(Path("t.cds")), "previous");
  // The target is the sole file left, so an aborted write has to remove its temporary file.
  EXPECT_EQ(FilesIn(dir_.path()), QStringList{"t.cds"});
}

}  // namespace
}  // namespace tabulon::viewer

namespace tabulon::viewer {
namespace {

// Seeded random tables saved as binary and XML packets and loaded again.
TEST_F(PacketWriterTest, RandomTablesRoundTrip) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    auto source = testing::MakeRandomTable(seed, 300);
    // Taken once, before the writes, so both formats are held against the same texts.
    const std::vector<QStringList> expected = Texts(*source);
    for (const char* name : {"random.cds", "random.xml"}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " " << name);
      std::vector<TChosenColumn> columns;
      // All six fields go in under their own names, so dates, booleans and null amounts are
      // covered along with the strings.
      for (int i = 0; i < source->Fields().Count(); ++i)
        columns.push_back({source->Fields()[i], source->Fields()[i]->FieldName()});
      WriteClientDataSetFile(Path(name), *source, columns, nullptr);
      db::TClientDataSet loaded;
      loaded.LoadFromFile(Path(name));
      EXPECT_EQ(Texts(loaded), expected);
    }
  }
}

}  // namespace
}  // namespace tabulon::viewer

namespace tabulon::viewer {
namespace {

// The desktop-engine tables through the export's writer: each kind reads
// back through a table of its own with the values as written, the created
// names go back into the titles, a stop leaves the previous table and its
// companion as they were, and no temporary file or folder stays.
class BdeWriterTest : public PacketWriterTest {};

struct TBdeCase {
  const char* name;
  db::TTableType type;
  int level;
  QStringList files;  // what the folder holds afterwards
};

// The files stand in name order, because FilesIn sorts them and the lists are compared as a whole.
// The second file of the first three kinds is the memo companion; for the text table the first one
// is the schema. dBase and FoxPro share the name t.dbf and differ here by companion, .dbt or .fpt.
const TBdeCase kBdeCases[] = {
    {"t.db", db::TTableType::ttParadox, 5, {"t.db", "t.mb"}},
    {"t.dbf", db::TTableType::ttDBase, 0, {"t.dbf", "t.dbt"}},
    {"t.dbf", db::TTableType::ttFoxPro, 0, {"t.dbf", "t.fpt"}},
    {"t.txt", db::TTableType::ttASCII, 0, {"t.sch", "t.txt"}},
};

TEST_F(BdeWriterTest, EachKindReadsBackAsWritten) {
  for (const TBdeCase& c : kBdeCases) {
    SCOPED_TRACE(c.name + std::to_string(static_cast<int>(c.type)));
    // A folder for each case, since two kinds write the same t.dbf and the file list must match
    // exactly.
    QTemporaryDir dir;
    auto source = testing::MakeRandomTable(11, 40);
    auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NAME", "NAME"}, {"DAY", "DAY"}, {"NOTE", "NOTE"}});
    db::TTable table;
    const QString target = dir.filePath(QString::fromUtf8(c.name));
    WriteBdeTable(table, target, *source, columns, {.type = c.type, .level = c.level}, nullptr);
    // The table passed in ends up naming the target and closed, so the test reads the file through
    // a second object.
    EXPECT_EQ(table.TableName, target);
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(FilesIn(dir.path()), c.files);

    db::TTable back;
    back.TableName = target;
    // The extension .dbf fits two kinds, so the type is set explicitly before opening.
    back.TableType = c.type;
    back.Open();
    ASSERT_EQ(back.Fields().Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.Fields()[i]->FieldName(), columns[static_cast<size_t>(i)].title);
    std::vector<QStringList> expected;
    // Walks the source again after the write, from its first record. Empty and null values both
    // become <null> here, so a name drawn with length 0 is expected as <null>.
    for (source->First(); !source->Eof(); source->Next()) {
      QStringList row;
      // A table keeps no difference between an empty string and a blank.
      for (const TChosenColumn& column : columns)
        row << (column.source->AsString().isEmpty() ? QStringLiteral("<null>") : column.source->AsString());
      expected.push_back(row);
    }
    const std::vector<QStringList> got = Texts(back);
    // Must hold before the loop, which indexes both lists with the row number of one.
    ASSERT_EQ(got.size(), expected.size());
    // Whole rows are compared as joined text, so a failure prints the complete record. The random
    // letters contain no "|", so the joint can't blur two fields.
    for (size_t r = 0; r < got.size(); ++r)
      EXPECT_EQ(got[r].join('|').toStdString(), expected[r].join('|').toStdString()) << "row " << r;
    if (c.type == db::TTableType::ttASCII) {
      // The schema names the target, not a temporary name.
      EXPECT_FALSE(ReadFile(dir.filePath("t.sch")).contains("~")) << ReadFile(dir.filePath("t.sch")).toStdString();
    }
  }
}

TEST_F(BdeWriterTest, AStopLeavesThePreviousTableAndNothingElse) {
  for (const TBdeCase& c : kBdeCases) {
    SCOPED_TRACE(c.name + std::to_string(static_cast<int>(c.type)));
    QTemporaryDir dir;
    // Each file gets its own name as content, so a swap of the table and its companion would be
    // noticed as well.
    for (const QString& file : c.files) testing::WriteFile(dir.filePath(file), "previous " + file.toUtf8());
    auto source = testing::MakeRandomTable(3, 50);
    auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NOTE", "NOTE"}});
    TRecordingProgress progress;
    // As in the packet test, the second question is the one answered with yes.
    progress.stop_at = 2;
    db::TTable table;
    const QString target = dir.filePath(QString::fromUtf8(c.name));
    EXPECT_THROW(WriteBdeTable(table, target, *source, columns, {.type = c.type, .level = c.level}, &progress),
                 vcl::EAbort);
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(source->ControlsDisabled());
    for (const QString& file : c.files) EXPECT_EQ(ReadFile(dir.filePath(file)), "previous " + file.toUtf8());
    // The same list as before the write: nothing added and nothing lost.
    EXPECT_EQ(FilesIn(dir.path()), c.files);
  }
}

}  // namespace
}  // namespace tabulon::viewer
