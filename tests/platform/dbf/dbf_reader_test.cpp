// Malformed tables are rejected with errors that say what is wrong and
// where, both by the core reader over bytes and through TDbf (which names
// the table); a broken memo reference fails when the memo is read.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/field.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"
#include "tests/platform/dbf/dbf_test_support.h"

namespace tabulon::dbf::testing {
namespace {

using T = db::TFieldType;

// Builds small well-formed tables on disk, damages chosen bytes and checks that reading them fails
// with a message naming the defect. ReadAll and WriteAll move whole files between disk and a
// QByteArray, so damage is done in memory and written back before the table is opened. Header
// damage is tried twice, on the bytes through ReadLayout and on a file through OpenTable, while
// memo damage comes to light only when the memo field is read.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// ASSERT_TRUE can be used only in a function returning void; when the open fails it leaves this
// helper, but the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Stores the low byte first: 0xFFF0 at 8 puts F0 in byte 8 and FF in byte 9. Byte at + 1 must
// exist already.
void Put16(QByteArray& b, int at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

class DbfReaderTest : public ::testing::Test {
 protected:
  // Two records of ID N(11) and NOTE M(10) at `level`; header 32 + 2 x 32
  // + 1 = 97 bytes at levels 3 to 5, records of 22 bytes.
  QString Good(int level) {
    const QString path = dir_.filePath(QStringLiteral("good%1.dbf").arg(level));
    auto table = CreateTable(path, level, {{QStringLiteral("ID"), T::ftInteger}, {QStringLiteral("NOTE"), T::ftMemo}});
    table->Open();
    for (int i = 1; i <= 2; ++i) {
      table->Append();
      table->Fields()[0]->SetAsInteger(i);
      table->Fields()[1]->SetAsString(QStringLiteral("memo %1").arg(i));
      table->Post();
    }
    // Closed before the path is handed out, since the tests read and rewrite the file through
    // their own QFile.
    table->Close();
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(DbfReaderTest, MalformedHeadersAreRejected) {
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> spoil;
    const char* message;
  };
  // The descriptors start at 32 and 64, so 32 + 16 is the length byte of field 1, 32 + 32 + 16
  // that of field 2, and the terminator is byte 96. A header length of 65 has room for one
  // descriptor only, so field 2 at 64 no longer fits.
  const Case cases[] = {
      {"truncated header", [](QByteArray& b) { b.truncate(20); }, "truncated header: the file has 20 bytes"},
      {"unknown version", [](QByteArray& b) { b[0] = 0x42; }, "unknown version byte 66"},
      {"header length past the file", [](QByteArray& b) { Put16(b, 8, 0xFFF0); },
       "header length 65520 is beyond the end of the file"},
      {"descriptor count beyond the header", [](QByteArray& b) { Put16(b, 8, 65); },
       "descriptor count beyond the header: field 2 does not fit in the header length 65 (offset 64)"},
      {"no terminator", [](QByteArray& b) { b[96] = 'X'; }, "field 3 does not fit in the header length 97 (offset 96)"},
      {"record length mismatch", [](QByteArray& b) { Put16(b, 10, 30); },
       "record length mismatch: the header states 30 bytes, the fields make 22"},
      {"record count past the file", [](QByteArray& b) { Put16(b, 4, 1000); },
       "the header states 1000 records, the file holds 2"},
      {"fixed length broken", [](QByteArray& b) { b[32 + 32 + 16] = 9; }, "field 2 of type M has length 9, not 10"},
      {"empty field", [](QByteArray& b) { b[32 + 16] = 0; }, "field 1 has length 0"},
  };
  const QByteArray good = ReadAll(Good(3));
  // Header, two records and one closing byte make 142; the offsets in the cases hold only for this
  // layout.
  ASSERT_EQ(good.size(), 97 + 2 * 22 + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = good;
    c.spoil(bytes);
    try {
      (void)ReadLayout(MemorySource(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
      ADD_FAILURE() << "no error";
    } catch (const DbfError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    const QString path = dir_.filePath(QStringLiteral("bad.dbf"));
    WriteAll(path, bytes);
    try {
      auto table = OpenTable(path);
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& error) {
      EXPECT_TRUE(error.Message().contains(path)) << error.Message().toStdString();
      EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message))) << error.Message().toStdString();
    }
  }
}

TEST_F(DbfReaderTest, BrokenMemoReferencesFailWhenRead) {
  struct Case {
    int level;
    std::function<void(QByteArray& table, QByteArray& memo)> spoil;
    const char* message;
  };
  // NOTE of record 1 starts at 97 + 12, after the deletion flag and the 11 bytes of ID; ten
  // characters replace ten, so the record keeps its length. "memo 1" with its block header has a
  // low length byte of 6, and 0x10 in the next higher byte makes 0x1006, which is 4102.
  const Case cases[] = {
      {3, [](QByteArray& t, QByteArray&) { t.replace(97 + 12, 10, "        99"); },
       "memo block 99 is past the end of the memo file"},
      {4, [](QByteArray& t, QByteArray&) { t.replace(97 + 12, 10, "        99"); },
       "memo block 99 is past the end of the memo file"},
      {4, [](QByteArray&, QByteArray& m) { m[512] = 0; }, "memo block 1 has no block header (offset 512)"},
      {7, [](QByteArray&, QByteArray& m) { m[512 + 5] = 0x10; }, "memo block 1 of 4102 bytes is past the end"},
      // FoxPro: 64-byte blocks after a 512-byte header, big-endian type and
      // length; the first memo is block 8.
      {kLevelFoxPro, [](QByteArray& t, QByteArray&) { t.replace(97 + 12, 10, "         3"); },
       "memo block 3 lies in the memo header"},
      {kLevelFoxPro, [](QByteArray&, QByteArray& m) { m[512 + 3] = 7; }, "memo block 8 has the unknown type 7"},
      {kLevelFoxPro, [](QByteArray&, QByteArray& m) { m[512 + 6] = 0x10; },
       "memo block 8 of 4102 bytes is past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const QString path = Good(c.level);
    const QString memo_path = db::TDbf::MemoFileName(path, c.level);
    QByteArray table = ReadAll(path);
    QByteArray memo = ReadAll(memo_path);
    c.spoil(table, memo);
    WriteAll(path, table);
    WriteAll(memo_path, memo);
    auto dataset = OpenTable(path);
    // Opening the table and reading ID succeed in spite of the damage, because the memo reference
    // is not followed until NOTE is read.
    EXPECT_EQ(dataset->Fields()[0]->AsInteger(), 1);
    try {
      (void)dataset->Fields()[1]->AsString();
      ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError& error) {
      EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message))) << error.Message().toStdString();
    }
    // Only the memo of record 1 is damaged; the failed read must leave the dataset able to move on
    // and read record 2.
    dataset->Next();
    EXPECT_EQ(dataset->Fields()[1]->AsString(), QStringLiteral("memo 2"));
  }
}

// An absent file is reported as vcl::EFileError, whereas the malformed ones above are caught as
// db::EDatabaseError.
TEST_F(DbfReaderTest, MissingFileIsAFileError) {
  EXPECT_THROW(OpenTable(dir_.filePath(QStringLiteral("none.dbf"))), vcl::EFileError);
}

}  // namespace
}  // namespace tabulon::dbf::testing
