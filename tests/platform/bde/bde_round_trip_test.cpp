// TTable round trips of every kind (create, append, flush, reopen; edit,
// delete and insert, then reopen), when the buffers reach the file, and
// the readers' defensive errors.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/db/field.h"
#include "platform/db/value_text.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/dbf/dbf_format.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/bde/bde_test_support.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::bde::testing {
namespace {

using T = db::TFieldType;

// Tables are written with WriteTable, opened again through TTable and compared as rows of text,
// with kNull marking a null. Posted changes wait in the open table's buffers until it is closed or
// flushed, so a second table opened on the same file shows what has really been written. The tests
// follow that path through edits, flushes and numbering, and then damage files byte by byte to see
// that opening them fails with a message that names the problem.
class BdeTables : public ::testing::Test {
 protected:
  void SetUp() override { db::RegisterEngineEntry(&DllGetClassObject); }
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir_;
};

// With ttDefault the file's extension decides the format: .db is Paradox and .txt is text. A level
// of 0 leaves the level to the engine.
struct Kind {
  const char* file;
  db::TTableType type;
  int level;
  std::vector<Def> defs;
};

// Name and Qty come first in each kind, and the edit test relies on that by using fields 0 and 1.
// The five extra fields go to the Paradox and text tables only.
std::vector<Kind> Kinds() {
  const std::vector<Def> common = {{QStringLiteral("Name"), T::ftString, 15}, {QStringLiteral("Qty"), T::ftInteger},
                                   {QStringLiteral("Price"), T::ftFloat},     {QStringLiteral("Day"), T::ftDate},
                                   {QStringLiteral("Ok"), T::ftBoolean},      {QStringLiteral("Note"), T::ftMemo}};
  std::vector<Def> rich = common;
  rich.insert(rich.end(), {{QStringLiteral("Small"), T::ftSmallint},
                           {QStringLiteral("Cost"), T::ftCurrency},
                           {QStringLiteral("Sum"), T::ftBCD, 2},
                           {QStringLiteral("At"), T::ftTime},
                           {QStringLiteral("Stamp"), T::ftDateTime}});
  return {{"t.db", db::TTableType::ttDefault, 0, rich},
          {"t.dbf", db::TTableType::ttDBase, 0, common},
          {"t.dbf", db::TTableType::ttDBase, 3, common},
          {"t.dbf", db::TTableType::ttFoxPro, 0, common},
          {"t.txt", db::TTableType::ttDefault, 0, rich}};
}

TEST_F(BdeTables, RandomTablesOfEveryKindComeBackAsWritten) {
  for (const Kind& kind : Kinds()) {
    // Fixed seeds make a failing table repeatable: five kinds with three seeds give 15 tables of
    // 60 rows.
    for (const uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(kind.file) + " level " + std::to_string(kind.level) + " type " +
                   std::to_string(static_cast<int>(kind.type)) + " seed " + std::to_string(seed));
      const Rows rows = RandomRows(kind.defs, seed, 60);
      const QString file = Path(kind.file);
      WriteTable(file, kind.type, kind.level, kind.defs, rows);
      // The table is opened anew, so its rows come from the file. It is destroyed at the end of
      // each pass, before the next one writes a file of the same name.
      auto table = OpenTable(file, kind.type);
      ExpectSameRows(Contents(*table), rows);
    }
  }
}

TEST_F(BdeTables, EditsDeletesAndInsertsReachTheFileOnClose) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.file);
    const Rows rows = RandomRows(kind.defs, 7, 5);
    const QString file = Path(kind.file);
    WriteTable(file, kind.type, kind.level, kind.defs, rows);
    Rows expected = rows;
    {
      auto table = OpenTable(file, kind.type);
      // Of rows 0 to 4, Next leads to row 1, which is edited, and the second Next to row 2, which
      // is deleted. The file must then hold row 0, the edited row 1, rows 3 and 4, and the added
      // row.
      table->First();
      table->Next();
      table->Edit();
      table->Fields()[0]->SetAsString(QStringLiteral("правка"));
      table->Post();
      expected[1][0] = QStringLiteral("правка");
      table->Next();
      table->Delete();
      expected.erase(expected.begin() + 2);
      table->Append();
      table->Fields()[1]->SetAsString(QStringLiteral("99"));
      table->Post();
      // Only Qty is set in the added record, so the other fields must come back null and not as
      // zero, False or empty text.
      std::vector<QString> added(kind.defs.size(), kNull);
      added[1] = QStringLiteral("99");
      expected.push_back(added);
      // Post alone leaves the changes in the buffers; the Close that follows writes them.
      EXPECT_TRUE(table->HasPendingChanges());
      table->Close();
    }
    auto again = OpenTable(file, kind.type);
    ExpectSameRows(Contents(*again), expected);
  }
}

TEST_F(BdeTables, AnOpenedDBaseOrFoxProTableIsWrittenBackAsItWas) {
  struct Case {
    db::TTableType written_as;
    int level;
    int level_after;      // as the dBase dataset reads it
    const char* memo;     // the memo file that stays
    const char* no_memo;  // the one that must not appear
  };
  // The table is reopened by name only, as a dBase table, yet the file must keep the level and the
  // kind of memo file it was created with.
  const Case cases[] = {
      {db::TTableType::ttDBase, 7, 7, "t.dbt", "t.fpt"},
      {db::TTableType::ttFoxPro, 0, dbf::kLevelFoxPro, "t.fpt", "t.dbt"},
  };
  const std::vector<Def> defs = {{QStringLiteral("Name"), T::ftString, 10}, {QStringLiteral("Note"), T::ftMemo}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memo);
    // A directory for each case, because a memo file left by the other case would upset the checks
    // on which memo file exists.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.dbf"));
    WriteTable(file, c.written_as, c.level, defs, {{QStringLiteral("a"), QStringLiteral("memo a")}});
    {
      auto table = OpenTable(file);  // by the name: a dBase table
      table->Append();
      table->Fields()[0]->SetAsString(QStringLiteral("b"));
      table->Fields()[1]->SetAsString(QStringLiteral("memo b"));
      table->Post();
      table->Close();
    }
    // The dBase dataset reads the level from the file itself. The count of 2 is the record written
    // first plus the one appended.
    db::TDbf dbf;
    dbf.TableName = file;
    dbf.Open();
    EXPECT_EQ(dbf.OpenTableLevel(), c.level_after);
    EXPECT_EQ(dbf.RecordCount(), 2);
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.memo))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(c.no_memo))));
  }
}

TEST_F(BdeTables, ParadoxTextIsReadInTheCodePageTheTableStates) {
  const QString file = Path("cp.db");
  WriteTable(file, db::TTableType::ttDefault, 0, {{QStringLiteral("Name"), T::ftString, 10}}, {{QStringLiteral("Ёж")}});
  EXPECT_EQ(Contents(*OpenTable(file)), (Rows{{QStringLiteral("Ёж")}}));
  // The same bytes in a table that says it is in code page 1251.
  QFile patch(file);
  ASSERT_TRUE(patch.open(QIODevice::ReadWrite));
  QByteArray bytes = patch.readAll();
  constexpr int kCodePageAt = 0x6A;
  // Makes sure the two bytes are the code page, low byte first, before they are changed: 866 is
  // stored as 62 03 and 1251 as E3 04.
  ASSERT_EQ(static_cast<uint8_t>(bytes[kCodePageAt]) | (static_cast<uint8_t>(bytes[kCodePageAt + 1]) << 8), 866);
  bytes[kCodePageAt] = static_cast<char>(1251 & 0xFF);
  bytes[kCodePageAt + 1] = static_cast<char>(1251 >> 8);
  // Reading left the position at the end, where writing would append a second copy and leave the
  // old code page in place.
  patch.seek(0);
  patch.write(bytes);
  patch.close();
  // "Ёж" is stored as the bytes F0 A6, which code page 1251 reads as "р¦". Getting that text back
  // shows that the header's code page is used and not a fixed one.
  const QByteArray stored = db::EncodeAnsi(QStringLiteral("Ёж"), 866);
  EXPECT_EQ(Contents(*OpenTable(file)), (Rows{{db::DecodeAnsi(stored, 1251)}}));
}

TEST_F(BdeTables, FlushBDETablesWritesWhatWasPosted) {
  const std::vector<Def> defs = {{QStringLiteral("Name"), T::ftString, 10}};
  const QString file = Path("f.db");
  WriteTable(file, db::TTableType::ttDefault, 0, defs, {{QStringLiteral("a")}});
  auto table = OpenTable(file);
  table->Append();
  table->Fields()[0]->SetAsString(QStringLiteral("b"));
  table->Post();
  // The posted "b" is now being changed to "c", so the table has both a posted record and an
  // unfinished edit when the flushes come.
  table->Edit();
  table->Fields()[0]->SetAsString(QStringLiteral("c"));
  db::FlushBDETables(table.get());  // the table given waits while it is edited
  EXPECT_EQ(Contents(*OpenTable(file)), (Rows{{QStringLiteral("a")}}));
  EXPECT_TRUE(table->HasPendingChanges());
  db::FlushBDETables();  // every open table writes its posted records
  EXPECT_FALSE(table->HasPendingChanges());
  // The record is written as it was posted, "b"; the unposted "c" stays out of the file.
  EXPECT_EQ(Contents(*OpenTable(file)), (Rows{{QStringLiteral("a")}, {QStringLiteral("b")}}));
  table->Cancel();
}

TEST_F(BdeTables, ParadoxAutoIncrementNumbersStayAndNewRecordsFollowTheLargest) {
  const QString file = Path("a.db");
  WriteTable(file, db::TTableType::ttDefault, 0,
             {{QStringLiteral("Id"), T::ftAutoInc}, {QStringLiteral("Name"), T::ftString, 5}},
             {{kNull, QStringLiteral("a")}, {kNull, QStringLiteral("b")}, {kNull, QStringLiteral("c")}});
  {
    auto table = OpenTable(file);
    ExpectSameRows(Contents(*table), {{QStringLiteral("1"), QStringLiteral("a")},
                                      {QStringLiteral("2"), QStringLiteral("b")},
                                      {QStringLiteral("3"), QStringLiteral("c")}});
    // Deleting number 1 leaves 2 and 3, so the new record must get 4: neither the freed 1 nor the
    // record count plus one, which would repeat 3.
    table->First();
    table->Delete();
    table->Append();
    table->Fields()[1]->SetAsString(QStringLiteral("d"));
    table->Post();
    table->Close();
  }
  auto again = OpenTable(file);
  ExpectSameRows(Contents(*again), {{QStringLiteral("2"), QStringLiteral("b")},
                                    {QStringLiteral("3"), QStringLiteral("c")},
                                    {QStringLiteral("4"), QStringLiteral("d")}});
  const QStringList dump = ParadoxDump(file);
  EXPECT_TRUE(dump.contains(QStringLiteral("field 4964 22 4 0")))
      << dump.join(u'|').toStdString();  // "Id", auto-increment
}

TEST_F(BdeTables, CreateRefusesTypesTheKindCannotHoldNamingTheField) {
  db::TTable table;
  table.TableName = Path("b.txt");
  table.FieldDefs().Add(QStringLiteral("Picture"), T::ftGraphic);
  try {
    table.CreateTable();
    FAIL() << "no error";
  } catch (const db::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Picture"))) << e.Message().toStdString();
  }
  // The refusal must come before the file is created, so that no partly made table stays behind.
  EXPECT_FALSE(QFile::exists(Path("b.txt")));
}

TEST_F(BdeTables, DefensiveReadersNameWhatIsWrong) {
  const std::vector<Def> defs = {{QStringLiteral("Name"), T::ftString, 10},
                                 {QStringLiteral("Qty"), T::ftInteger},
                                 {QStringLiteral("Day"), T::ftDate}};
  const Rows rows = {{QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("02.03.2024")}};
  WriteTable(Path("t.txt"), db::TTableType::ttDefault, 0, defs, rows);
  WriteTable(Path("p.db"), db::TTableType::ttDefault, 0, defs, rows);
  // The good bytes are kept in memory because the cases below overwrite the files. EXPECT is used
  // since ASSERT cannot appear in a function that returns a value.
  const QByteArray text = [&] {
    QFile f(Path("t.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }();
  const QByteArray paradox = [&] {
    QFile f(Path("p.db"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }();
  // The Paradox file spoiled: its stated record count, and its first data
  // block pointing back at itself.
  QByteArray wrong_count = paradox;
  // The low byte of the record count in the header: it now says 5 while the blocks hold 1.
  wrong_count[6] = 5;
  QByteArray loop = paradox;
  // Bytes 2 and 3 give the header's size, low byte first. The first data block starts right after
  // it, with the number of the next block, so writing 1 there makes block 1 follow itself.
  const int header = static_cast<uint8_t>(paradox[2]) | (static_cast<uint8_t>(paradox[3]) << 8);
  loop[header] = 1;
  struct Case {
    const char* what;
    const char* file;
    QByteArray bytes;  // the table file's bytes
    bool remove_schema;
    QString message;  // a part of the error text
  };
  const Case cases[] = {
      {"missing schema", "m.txt", text, true, QStringLiteral("schema file")},
      {"too few values", "t.txt", text + "\"b\",2\r\n", false, QStringLiteral("line 2: 2 values, the schema lists 3")},
      {"bad number", "t.txt", text + "\"b\",x2,2024-03-02\r\n", false, QStringLiteral("line 2, field 'Qty'")},
      {"bad date", "t.txt", text + "\"b\",2,2024-02-30\r\n", false, QStringLiteral("line 2, field 'Day'")},
      {"open string", "t.txt", text + "\"b,2,2024-03-02\r\n", false,
       QStringLiteral("line 2: a string value has no closing")},
      {"truncated Paradox", "p.db", paradox.left(paradox.size() / 2), false,
       QStringLiteral("past the end of the file")},
      {"Paradox record count", "p.db", wrong_count, false, QStringLiteral("the data blocks hold 1")},
      {"Paradox block loop", "p.db", loop, false, QStringLiteral("reaches block 1 of 1 again")},
      {"Paradox header only", "p.db", paradox.left(40), false, QStringLiteral("a header needs")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = Path(c.file);
    if (c.remove_schema) QFile::remove(Path("m.sch"));
    {
      // The inner block closes the file, so the damaged bytes are on disk before the table is
      // opened.
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.bytes);
    }
    db::TTable table;
    table.TableName = file;
    try {
      table.Open();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(c.message)) << e.Message().toStdString();
    }
    // An Open that throws must leave the table closed.
    EXPECT_FALSE(table.Active());
  }
}

}  // namespace
}  // namespace tabulon::bde::testing
