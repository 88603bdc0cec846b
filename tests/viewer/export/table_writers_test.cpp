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

TEST(MapExportFieldTypeTest, EachWriterHasItsMap) {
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
    int size = c.size;
    EXPECT_EQ(MapExportFieldType(c.writer, c.source, size), c.type);
    EXPECT_EQ(size, c.new_size);
  }
}

std::vector<TChosenColumn> ColumnsOf(db::TDataSet& ds, const std::vector<std::pair<const char*, QString>>& chosen) {
  std::vector<TChosenColumn> columns;
  for (const auto& [field, title] : chosen) columns.push_back({ds.FindField(field), title});
  return columns;
}

// Every value's text of a dataset, row by row, from the first record.
std::vector<QStringList> Texts(db::TDataSet& ds) {
  std::vector<QStringList> rows;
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
    db::RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(dir_.isValid());
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(PacketWriterTest, BinaryAndXmlFilesReloadWithEveryValue) {
  auto source = testing::MakeSmallTable();
  const std::vector<QStringList> expected = Texts(*source);
  for (const char* name : {"table.cds", "table.xml", "TABLE.XML"}) {
    SCOPED_TRACE(name);
    auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NAME", "NAME"}, {"PRICE", "PRICE"}, {"NOTE", "NOTE"}});
    TRecordingProgress progress;
    WriteClientDataSetFile(Path(name), *source, columns, &progress);
    EXPECT_EQ(progress.percents, (std::vector<int>{20, 40, 60, 80, 100}));
    const QByteArray bytes = ReadFile(Path(name));
    if (QString(name).endsWith("cds")) {
      EXPECT_TRUE(bytes.startsWith(QByteArray("\x96\x19\xE0\xBD", 4)));
    } else {
      EXPECT_TRUE(bytes.startsWith("<?xml")) << bytes.left(40).toStdString();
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
    EXPECT_EQ(reloaded.Fields()[3]->DataType(), TFieldType::ftWideString);
    EXPECT_EQ(Texts(reloaded), expected);
  }
}

TEST_F(PacketWriterTest, FieldsAreCopiedByPositionWhateverTheTitles) {
  auto source = testing::MakeSmallTable();
  const QString long_title = QString(40, QLatin1Char('L'));
  auto columns = ColumnsOf(*source, {{"NAME", "X"}, {"ID", "x"}, {"PRICE", long_title}, {"NOTE", ""}});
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
  EXPECT_TRUE(progress.percents.empty());
  db::TClientDataSet reloaded;
  reloaded.LoadFromFile(Path("empty.xml"));
  ASSERT_EQ(reloaded.Fields().Count(), 2);
  EXPECT_EQ(reloaded.Fields()[1]->FieldName(), "Заметка");
  EXPECT_EQ(reloaded.RecordCount(), 0);
}

TEST_F(PacketWriterTest, AFailureLeavesThePreviousFileAndNoOther) {
  auto source = testing::MakeSmallTable();
  source->Close();
  testing::WriteFile(Path("t.cds"), "previous");
  auto columns = ColumnsOf(*source, {});
  // No columns: refused before anything is written.
  EXPECT_THROW(WriteClientDataSetFile(Path("t.cds"), *source, columns, nullptr), db::EDatabaseError);
  source->Open();
  columns = ColumnsOf(*source, {{"ID", "ID"}});
  source->Close();
  TRecordingProgress progress;
  progress.stop_at = 2;
  EXPECT_THROW(WriteClientDataSetFile(Path("t.cds"), *source, columns, &progress), vcl::EAbort);
  EXPECT_FALSE(source->Active());
  EXPECT_FALSE(source->ControlsDisabled());
  EXPECT_EQ(ReadFile(Path("t.cds")), "previous");
  EXPECT_EQ(FilesIn(dir_.path()), QStringList{"t.cds"});
}

}  // namespace
}  // namespace tabulon::viewer
