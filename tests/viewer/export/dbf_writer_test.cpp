// The dBase writer over TDbf: independent readers (Python's dbfread, a
// level-7 reader) read back every value at each level, titles the level shortens or that are equal still get their
// own fields (and the created names come back in the titles), an empty
// dataset gives the fields and no rows, and a failure leaves the previous
// table and memo file as they were and nothing else.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tabulon/engine/type_words.h"
#include "platform/db/data_set.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/rtl/exceptions.h"
#include "tests/viewer/export/export_fixtures.h"
#include "viewer/export/table_writers.h"

namespace tabulon::viewer {
namespace {

using testing::FilesIn;
using testing::ReadFile;
using testing::TRecordingProgress;

// An independent reader's view of a table: python dbfread for levels 3 to
// 5, the dBase tests' level-7 reader for level 7. {"driver": the language
// driver byte, "fields": [names], "records": [[values], ...]}.
QJsonObject ReadBack(const QString& path, int level) {
  // The macro is a string literal that the compiler joins with the slash after it, so it must be
  // defined as a quoted path.
  const QString script = QStringLiteral(TABULON_DBF_TEST_SCRIPTS "/") +
                         (level == 7 ? QStringLiteral("dump_level7.py") : QStringLiteral("dump_dbfread.py"));
  const auto result = testing::RunProgram(QStringLiteral("/usr/bin/python3"), {script, path});
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed run the
  // caller gets whatever could be parsed, and its own checks report the rest.
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  QJsonObject dump = QJsonDocument::fromJson(result.out).object();
  QJsonArray names;
  // Each field arrives as an array with its name first. Only the names are kept, so callers can
  // compare the result of either script with a plain list.
  for (const QJsonValue& field : dump["fields"].toArray()) names.append(field.toArray()[0]);
  dump["fields"] = names;
  return dump;
}

// The fields are looked up in ds itself, so the columns are only good for that dataset and while
// it lives. The order of the pairs is the order of the fields written.
std::vector<TChosenColumn> ColumnsOf(db::TDataSet& ds, const std::vector<std::pair<const char*, QString>>& chosen) {
  std::vector<TChosenColumn> columns;
  for (const auto& [field, title] : chosen) columns.push_back({ds.FindField(field), title});
  return columns;
}

TDbfWriteOptions Level(int level) {
  TDbfWriteOptions options;
  options.level = level;
  return options;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder, which is
// removed with its contents at the end.
class DbfWriterTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running with no folder to write to.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(DbfWriterTest, DbfreadReadsEveryValueAtEachLevel) {
  for (const int level : {3, 4, 5, 7}) {
    SCOPED_TRACE(level);
    auto source = testing::MakeSmallTable();
    auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NAME", "NAME"}, {"PRICE", "PRICE"}, {"NOTE", "NOTE"}});
    TRecordingProgress progress;
    const QString file = Path(QStringLiteral("level%1.dbf").arg(level));
    WriteDbfPackTable(file, *source, columns, Level(level), &progress);
    // One report for each of the five rows, as the share done: 1 of 5 is 20, 2 of 5 is 40, up to
    // 100.
    EXPECT_EQ(progress.percents, (std::vector<int>{20, 40, 60, 80, 100}));
    const QJsonObject table = ReadBack(file, level);
    EXPECT_EQ(table["driver"].toInt(), 38);
    EXPECT_EQ(table["fields"].toArray(), QJsonArray({"ID", "NAME", "PRICE", "NOTE"}));
    const QJsonArray records = table["records"].toArray();
    ASSERT_EQ(records.size(), 5);
    // An empty price stands for a null in the source. The reader has to give it back as null,
    // which keeps it apart from the real 0 in row 5.
    const struct {
      int id;
      QString name;
      std::optional<double> price;
      QString note;
    } expected[] = {{1, "Say \"hi\"", 2.5, "Привет"},
                    {2, "", std::nullopt, ""},
                    {3, "two\r\nlines", 10, "a;b"},
                    {4, "Ёж", -0.125, "??"},
                    {5, "x", 0, ""}};
    for (int r = 0; r < 5; ++r) {
      SCOPED_TRACE(r);
      const QJsonArray row = records[r].toArray();
      EXPECT_EQ(row[0].toInt(), expected[r].id);
      EXPECT_EQ(row[1].toString(), expected[r].name);
      if (expected[r].price) {
        EXPECT_DOUBLE_EQ(row[2].toDouble(), *expected[r].price);
      } else {
        EXPECT_TRUE(row[2].isNull());
      }
      EXPECT_EQ(row[3].toString(), expected[r].note);
    }
  }
}

TEST_F(DbfWriterTest, ShortenedAndEqualTitlesLandInTheirOwnFields) {
  // Forty characters, more than either level's name can hold, so the writer has to shorten it.
  const QString long_title = QStringLiteral("A_VERY_LONG_TITLE_OF_FORTY_CHARACTERS_XX");
  for (const int level : {4, 7}) {
    SCOPED_TRACE(level);
    auto source = testing::MakeSmallTable();
    // Two clashes at once. The first title and its 12-character start, "A_VERY_LONG_", both
    // shorten to "A_VERY_LON" at ten characters, and "X" and "x" differ only in case.
    auto columns =
        ColumnsOf(*source, {{"ID", long_title}, {"NAME", "X"}, {"PRICE", "x"}, {"NOTE", long_title.left(12)}});
    const QString file = Path(QStringLiteral("titles%1.dbf").arg(level));
    WriteDbfPackTable(file, *source, columns, Level(level), nullptr);
    const QJsonObject table = ReadBack(file, level);
    const QJsonArray fields = table["fields"].toArray();
    ASSERT_EQ(fields.size(), 4);
    QSet<QString> distinct;
    for (int i = 0; i < 4; ++i) {
      // WriteDbfPackTable changes the caller's columns: each title now holds the name the field
      // really got, which is what the reader finds in the file.
      EXPECT_EQ(columns[static_cast<size_t>(i)].title, fields[i].toString()) << i;
      // Upper-cased so that names differing only in case count as one; four distinct names are
      // then required.
      distinct.insert(fields[i].toString().toUpper());
    }
    EXPECT_EQ(distinct.size(), 4);
    EXPECT_LE(fields[0].toString().size(), level == 7 ? 32 : 10);
    // Distinct names alone would not show that the values went to the right fields, so the first
    // record is checked by position.
    const QJsonArray first = table["records"].toArray()[0].toArray();
    EXPECT_EQ(first[0].toInt(), 1);
    EXPECT_EQ(first[1].toString(), "Say \"hi\"");
    EXPECT_DOUBLE_EQ(first[2].toDouble(), 2.5);
    EXPECT_EQ(first[3].toString(), "Привет");
  }
}

TEST_F(DbfWriterTest, AnEmptyDatasetGivesTheFieldsAndNoRows) {
  auto source = testing::MakeEmptySmallTable();
  auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NAME", "NAME"}});
  TRecordingProgress progress;
  WriteDbfPackTable(Path("empty.dbf"), *source, columns, Level(7), &progress);
  // Progress is reported by row, so no rows means no report at all, not even a final 100.
  EXPECT_TRUE(progress.percents.empty());
  const QJsonObject table = ReadBack(Path("empty.dbf"), 7);
  EXPECT_EQ(table["fields"].toArray(), QJsonArray({"ID", "NAME"}));
  EXPECT_TRUE(table["records"].toArray().isEmpty());
}

TEST_F(DbfWriterTest, LevelsOtherThanDBaseOnesAreRefused) {
  auto source = testing::MakeSmallTable();
  auto columns = ColumnsOf(*source, {{"ID", "ID"}});
  // Below, between and above the accepted levels 3, 4, 5 and 7.
  for (const int level : {0, 2, 6, 25}) {
    EXPECT_THROW(WriteDbfPackTable(Path("t.dbf"), *source, columns, Level(level), nullptr), db::EDatabaseError)
        << level;
  }
  // The refusal must leave nothing in the folder, not even an empty table.
  EXPECT_TRUE(FilesIn(dir_.path()).isEmpty());
}

TEST_F(DbfWriterTest, AFailureLeavesThePreviousTableAndMemoAndNothingElse) {
  // With or without an extension the table's memo file is t.dbt, so the same memo has to be
  // preserved in both cases.
  for (const char* name : {"t.dbf", "t"}) {
    SCOPED_TRACE(name);
    // A folder for each case, so the file lists below hold only what this case made.
    QTemporaryDir dir;
    const QString table = dir.filePath(name);
    const QString memo = dir.filePath("t.dbt");
    testing::WriteFile(table, "previous table");
    testing::WriteFile(memo, "previous memo");
    auto source = testing::MakeRandomTable(7, 20);
    auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NOTE", "NOTE"}});
    TRecordingProgress progress;
    // Makes the progress break the export off part way; the abort comes out of WriteDbfPackTable
    // as EAbort.
    progress.stop_at = 2;
    EXPECT_THROW(WriteDbfPackTable(table, *source, columns, Level(7), &progress), vcl::EAbort);
    // The abort must also leave the caller's dataset usable: still open, with its controls enabled
    // again.
    EXPECT_TRUE(source->Active());
    EXPECT_FALSE(source->ControlsDisabled());
    EXPECT_EQ(ReadFile(table), "previous table");
    EXPECT_EQ(ReadFile(memo), "previous memo");
    // The exact list also proves that no temporary file of the broken export is left behind.
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{name, "t.dbt"}));

    // The same export carried through replaces both; they keep their
    // permissions.
    // (The user's bits are compared: they are the owner's for the owner.)
    const auto permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(table, permissions));
    WriteDbfPackTable(table, *source, columns, Level(7), nullptr);
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{name, "t.dbt"}));
    // QFile keeps the owner's bits in the highest digit of its flags, 0x7000, and this mask drops
    // that digit. User, group and others remain to be compared.
    EXPECT_EQ(QFile::permissions(table) & 0x0FFF, permissions & 0x0FFF);
    db::TDbf written;
    written.TableName = table;
    written.Open();
    EXPECT_EQ(written.RecordCount(), 20);
    // The export has walked the source, so it is put back on its first record to match the table
    // just opened.
    source->First();
    EXPECT_EQ(written.FieldByName("NOTE").AsString(), source->FieldByName("NOTE").AsString());
  }
}

// Seeded random tables saved and loaded again through each writer.
TEST_F(DbfWriterTest, RandomTablesRoundTripThroughEachLevel) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    for (const int level : {4, 7}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " level " << level);
      auto source = testing::MakeRandomTable(seed, 300);
      auto columns = ColumnsOf(
          *source,
          {{"ID", "ID"}, {"NAME", "NAME"}, {"AMOUNT", "AMOUNT"}, {"DAY", "DAY"}, {"FLAG", "FLAG"}, {"NOTE", "NOTE"}});
      const QString file = Path(QStringLiteral("random%1_%2.dbf").arg(seed).arg(level));
      WriteDbfPackTable(file, *source, columns, Level(level), nullptr);
      db::TDbf loaded;
      loaded.TableName = file;
      loaded.Open();
      // Fatal, because the loop below moves both datasets together and ends with the source;
      // unequal counts would pair the wrong records.
      ASSERT_EQ(loaded.RecordCount(), 300);
      loaded.First();
      for (source->First(); !source->Eof(); source->Next(), loaded.Next()) {
        SCOPED_TRACE(source->RecNo());
        EXPECT_EQ(loaded.FieldByName("ID").AsInteger(), source->FieldByName("ID").AsInteger());
        EXPECT_EQ(loaded.FieldByName("NAME").AsString(), source->FieldByName("NAME").AsString());
        // Nulls are checked apart from the value, so that a null which came back as 0 is not
        // missed.
        EXPECT_EQ(loaded.FieldByName("AMOUNT").IsNull(), source->FieldByName("AMOUNT").IsNull());
        EXPECT_DOUBLE_EQ(loaded.FieldByName("AMOUNT").AsFloat(), source->FieldByName("AMOUNT").AsFloat());
        EXPECT_EQ(loaded.FieldByName("DAY").AsString(), source->FieldByName("DAY").AsString());
        EXPECT_EQ(loaded.FieldByName("FLAG").AsBoolean(), source->FieldByName("FLAG").AsBoolean());
        EXPECT_EQ(loaded.FieldByName("NOTE").AsString(), source->FieldByName("NOTE").AsString());
      }
    }
  }
}

}  // namespace
// A trailing dot is an empty extension, so replacing the extension and appending one give
// different memo names. The writer has to agree with the name TDbf::MemoFileName works out, or the
// table could not find its notes.
TEST_F(DbfWriterTest, ANameEndingInADotKeepsItsMemoFileWhereTheTableLooks) {
  auto source = testing::MakeRandomTable(7, 20);
  auto columns = ColumnsOf(*source, {{"ID", "ID"}, {"NOTE", "NOTE"}});
  const QString file = Path(QStringLiteral("x."));
  WriteDbfPackTable(file, *source, columns, Level(7), nullptr);
  EXPECT_TRUE(QFileInfo::exists(db::TDbf::MemoFileName(file)));
  db::TDbf table;
  table.TableName = file;
  table.ReadOnly = true;
  table.Open();
  source->First();
  // Reading NOTE in every record goes through the memo file, so its being in the right place is
  // proved by content and not by existence alone.
  for (table.First(); !table.Eof(); table.Next(), source->Next()) {
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOTE")).AsString(),
              source->FieldByName(QStringLiteral("NOTE")).AsString());
  }
  // Without this, a table that opened with no records would skip the loop and pass.
  EXPECT_EQ(table.RecordCount(), 20);
}

}  // namespace tabulon::viewer
