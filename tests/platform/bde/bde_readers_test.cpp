// Tables written by TTable and read back by independent readers: Paradox
// through pxlib's reading calls, dBase and FoxPro through python dbfread,
// text through python csv and the schema read as an INI file.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/db/engine_values.h"
#include "platform/db/value_text.h"
#include "platform/dbf/dbf_format.h"
#include "tests/platform/bde/bde_test_support.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::bde::testing {
namespace {

using T = db::TFieldType;

// Each test writes one or more tables into a temporary directory with WriteTable, has a program or
// library outside the engine dump them, and compares that dump with lists kept in the test. Values
// are written as text with decimal commas and day.month.year dates, while each reader gives them
// back in its own notation, so the rows written and the values expected are separate lists that
// must be changed together. Field lists are checked before records, because the record checks
// index by field position.
class BdeReaders : public ::testing::Test {
 protected:
  // Runs before each test body, so the engine entry is registered before the first table is
  // created.
  void SetUp() override { db::RegisterEngineEntry(&DllGetClassObject); }
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  // GoogleTest builds a new fixture for each test and QTemporaryDir deletes its directory when
  // destroyed, so file names need to be unique only within one test.
  QTemporaryDir dir_;
};

// 17 characters repeated 30 times give 510. The text ends in a space, so a memo that loses
// trailing blanks on the way fails the comparison.
QString LongText() { return QStringLiteral("Длинная заметка; ").repeated(30); }

TEST_F(BdeReaders, ParadoxTableReadsBackThroughPxlib) {
  // The second field's name is this one plus "2", so both are the same once cut to 25 characters.
  // That forces the renaming checked below: the first becomes "...in stoc" and the second "...in
  // sto1".
  const QString long_name = QStringLiteral("Name of the goods in stock");  // 26 characters
  const std::vector<Def> defs = {{long_name, T::ftString, 20},
                                 {long_name + QStringLiteral("2"), T::ftString, 5},
                                 {QStringLiteral("Товар"), T::ftString, 3},
                                 {QStringLiteral("Qty"), T::ftSmallint},
                                 {QStringLiteral("N"), T::ftInteger},
                                 {QStringLiteral("Price"), T::ftFloat},
                                 {QStringLiteral("Cost"), T::ftCurrency},
                                 {QStringLiteral("Sum"), T::ftBCD, 2},
                                 {QStringLiteral("Day"), T::ftDate},
                                 {QStringLiteral("At"), T::ftTime},
                                 {QStringLiteral("Stamp"), T::ftDateTime},
                                 {QStringLiteral("Ok"), T::ftBoolean},
                                 {QStringLiteral("Note"), T::ftMemo},
                                 {QStringLiteral("Short"), T::ftMemo},
                                 {QStringLiteral("Wide"), T::ftString, 300},
                                 {QStringLiteral("Big"), T::ftLargeint}};
  // One record with a value in each field and one with kNull in each. "Wide" gets 7 + 300 = 307
  // characters although it is declared with 300, and is expected back whole.
  const Rows rows = {{QStringLiteral("Привет, мир"), QStringLiteral("abc"), QStringLiteral("Ёж"), QStringLiteral("-5"),
                      QStringLiteral("123456"), QStringLiteral("3,25"), QStringLiteral("12,5"),
                      QStringLiteral("-12345,67"), QStringLiteral("29.02.2024"), QStringLiteral("1:02:03"),
                      QStringLiteral("29.02.2024 1:02:03"), QStringLiteral("True"), LongText(), QStringLiteral("Я"),
                      QStringLiteral("Ширина ") + QString(300, u'ж'), QStringLiteral("-1234567890123")},
                     std::vector<QString>(defs.size(), kNull)};
  const QString file = Path("goods.db");
  WriteTable(file, db::TTableType::ttDefault, 4, defs, rows);
  // Paradox keeps long memo text in an .mb file beside the .db, so without it the memo checks
  // below would have nothing to read.
  ASSERT_TRUE(QFile::exists(Path("goods.mb")));

  // The dump has a version line, a code page line, one line per field, and then for each record
  // the line "record" followed by one line per value.
  const QStringList lines = ParadoxDump(file);
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("version 70"));
  EXPECT_EQ(lines[1], QStringLiteral("codepage 866"));
  // Names and text values are dumped as hexadecimal digits of their code page 866 bytes. The
  // digits contain no spaces or line breaks, so a name with spaces stays one part when a field
  // line is split.
  const auto text = [](const QString& hex) { return db::DecodeAnsi(QByteArray::fromHex(hex.toLatin1()), 866); };
  // Names cut to 25 characters and made unique; the BDE types.
  const std::vector<std::tuple<QString, int, int, int>> fields = {
      {long_name.left(25), 1, 20, 0},        {long_name.left(24) + QStringLiteral("1"), 1, 5, 0},
      {QStringLiteral("Товар"), 1, 3, 0},    {QStringLiteral("Qty"), 3, 2, 0},
      {QStringLiteral("N"), 4, 4, 0},        {QStringLiteral("Price"), 6, 8, 0},
      {QStringLiteral("Cost"), 5, 8, 0},     {QStringLiteral("Sum"), 0x17, 17, 2},
      {QStringLiteral("Day"), 2, 4, 0},      {QStringLiteral("At"), 0x14, 4, 0},
      {QStringLiteral("Stamp"), 0x15, 8, 0}, {QStringLiteral("Ok"), 9, 1, 0},
      {QStringLiteral("Note"), 0x0C, 11, 0}, {QStringLiteral("Short"), 0x0C, 11, 0},
      {QStringLiteral("Wide"), 0x0C, 11, 0}, {QStringLiteral("Big"), 0x17, 17, 0}};
  // With 16 fields this is 2 + 16 + 2 * (1 + 16) = 52 lines. The exact count is asserted because
  // the code below indexes into the dump without further bounds checks.
  ASSERT_EQ(lines.size(), 2 + static_cast<qsizetype>(fields.size()) + 2 * (1 + static_cast<qsizetype>(fields.size())));
  for (size_t i = 0; i < fields.size(); ++i) {
    // The five parts are a leading word, the name in hexadecimal, the type code, the size and the
    // number of decimals, the numbers being decimal. "Wide" is expected with the memo code 0x0C,
    // since a Paradox alpha field cannot hold 300 characters, and "Big" with the same code as the
    // BCD field but no decimals.
    const QStringList parts = lines[2 + static_cast<qsizetype>(i)].split(u' ');
    ASSERT_EQ(parts.size(), 5) << i;
    EXPECT_EQ(text(parts[1]), std::get<0>(fields[i])) << i;
    EXPECT_EQ(parts[2].toInt(), std::get<1>(fields[i])) << i;
    EXPECT_EQ(parts[3].toInt(), std::get<2>(fields[i])) << i;
    EXPECT_EQ(parts[4].toInt(), std::get<3>(fields[i])) << i;
  }
  const qsizetype first = 2 + static_cast<qsizetype>(fields.size());
  EXPECT_EQ(lines[first], QStringLiteral("record"));
  // A time stamp is read as milliseconds: the day number times 86400000 plus the time of day.
  // 1:02:03 is 3600 + 120 + 3 = 3723 seconds, hence 3723000, which is also what the "At" field
  // alone must give.
  const double stamp = static_cast<double>(db::EngineDayFromCivil(2024, 2, 29)) * 86400000.0 + 3723000.0;
  const std::vector<QString> expected = {QStringLiteral("Привет, мир"),
                                         QStringLiteral("abc"),
                                         QStringLiteral("Ёж"),
                                         QStringLiteral("-5"),
                                         QStringLiteral("123456"),
                                         QStringLiteral("3.25"),
                                         QStringLiteral("12.5"),
                                         QStringLiteral("-12345.67"),
                                         QStringLiteral("2024-02-29"),
                                         QStringLiteral("3723000"),
                                         QString::number(stamp, 'g', 17),
                                         QStringLiteral("1"),
                                         LongText(),
                                         QStringLiteral("Я"),
                                         QStringLiteral("Ширина ") + QString(300, u'ж'),
                                         QStringLiteral("-1234567890123.")};
  for (size_t i = 0; i < expected.size(); ++i) {
    const QString value = lines[first + 1 + static_cast<qsizetype>(i)];
    // Fields 0 to 2 are the strings and 12 to 14 the two memos and the long string, which arrive
    // in hexadecimal. The rest are compared as dumped. Moving a field in the definitions means
    // changing these ranges.
    const bool hex = i < 3 || (i >= 12 && i < 15);
    EXPECT_EQ(hex ? text(value) : value, expected[i]) << i;
  }
  EXPECT_EQ(lines[first + 1 + static_cast<qsizetype>(fields.size())], QStringLiteral("record"));
  // Each field type must keep null as null; a zero, a False or an empty string written in its
  // place would not be dumped as "null".
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(lines[first + 2 + static_cast<qsizetype>(fields.size() + i)], QStringLiteral("null")) << i;
  }
}

TEST_F(BdeReaders, DBaseAndFoxProTablesReadBackThroughDbfread) {
  // The version is the byte expected in the file's header; it depends on the kind, the level and
  // whether there is a memo field. A null memo_ext skips the check for a memo file.
  struct Case {
    db::TTableType type;
    int level;
    bool memo;
    int version;
    const char* memo_ext;
  };
  const Case cases[] = {
      {db::TTableType::ttDBase, 0, true, 0x8B, ".dbt"},  // level 0 means IV
      {db::TTableType::ttDBase, 3, true, 0x83, ".dbt"},  {db::TTableType::ttDBase, 5, true, 0x8B, ".dbt"},
      {db::TTableType::ttFoxPro, 0, true, 0xF5, ".fpt"}, {db::TTableType::ttFoxPro, 0, false, 0x03, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The first name has 12 letters, two more than a DBF field name can hold, so the reader must
    // see it cut.
    std::vector<Def> defs = {{QStringLiteral("Наименование"), T::ftString, 12},
                             {QStringLiteral("Qty"), T::ftInteger},
                             {QStringLiteral("Price"), T::ftFloat},
                             {QStringLiteral("Day"), T::ftDate},
                             {QStringLiteral("Ok"), T::ftBoolean}};
    Rows rows = {{QStringLiteral("Привет"), QStringLiteral("42"), QStringLiteral("3,25"), QStringLiteral("29.02.2024"),
                  QStringLiteral("True")},
                 {QStringLiteral("Второй"), QStringLiteral("-7"), QStringLiteral("0,5"), QStringLiteral("01.01.1900"),
                  QStringLiteral("False")}};
    // The memo is added last, so the other fields keep positions 0 to 4 in all cases and the memo
    // is at 5.
    if (c.memo) {
      defs.push_back({QStringLiteral("Note"), T::ftMemo});
      rows[0].push_back(LongText());
      rows[1].push_back(QStringLiteral("коротко"));
    }
    const QString file = Path("t.dbf");
    // All cases use the same file name; removing the old table keeps a failed write from being
    // hidden by the table of the case before.
    QFile::remove(file);
    WriteTable(file, c.type, c.level, defs, rows);
    if (c.memo_ext != nullptr) {
      EXPECT_TRUE(QFile::exists(Path("t") + QString::fromLatin1(c.memo_ext)));
    }
    const QJsonObject dump = PythonDump(QStringLiteral("dump_dbf.py"), {file});
    EXPECT_EQ(dump[QStringLiteral("version")].toInt(), c.version);
    const QJsonArray fields = dump[QStringLiteral("fields")].toArray();
    // A key absent from the dump gives an empty array, so this stops the test before the elements
    // are indexed.
    ASSERT_EQ(fields.size(), static_cast<qsizetype>(defs.size()));
    EXPECT_EQ(fields[0].toArray()[0].toString(), QStringLiteral("Наименован"));  // cut to 10
    const QJsonArray records = dump[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), 2);
    const QJsonArray r0 = records[0].toArray();
    const QJsonArray r1 = records[1].toArray();
    EXPECT_EQ(r0[0].toString(), QStringLiteral("Привет"));
    EXPECT_EQ(r0[1].toInt(), 42);
    EXPECT_DOUBLE_EQ(r0[2].toDouble(), 3.25);
    EXPECT_EQ(r0[3].toString(), QStringLiteral("2024-02-29"));
    EXPECT_TRUE(r0[4].toBool());
    EXPECT_EQ(r1[1].toInt(), -7);
    EXPECT_EQ(r1[3].toString(), QStringLiteral("1900-01-01"));
    EXPECT_FALSE(r1[4].toBool());
    if (c.memo) {
      // The memo must come back whole, its final space included.
      EXPECT_EQ(r0[5].toString(), LongText());
      EXPECT_EQ(r1[5].toString(), QStringLiteral("коротко"));
    }
  }
}

TEST_F(BdeReaders, TextTableReadsBackThroughCsvAndItsSchema) {
  // The first name contains a comma, which separates the values of a field's line in the schema,
  // so it is expected back as "Имя_ полное".
  const std::vector<Def> defs = {{QStringLiteral("Имя, полное"), T::ftString, 30},
                                 {QStringLiteral("Qty"), T::ftSmallint},
                                 {QStringLiteral("N"), T::ftInteger},
                                 {QStringLiteral("Price"), T::ftFloat},
                                 {QStringLiteral("Cost"), T::ftCurrency},
                                 {QStringLiteral("Sum"), T::ftBCD, 2},
                                 {QStringLiteral("Day"), T::ftDate},
                                 {QStringLiteral("At"), T::ftTime},
                                 {QStringLiteral("Stamp"), T::ftDateTime},
                                 {QStringLiteral("Ok"), T::ftBoolean},
                                 {QStringLiteral("Note"), T::ftMemo}};
  // The first string holds a comma and quotes and the memo a line break, the three things that
  // break a text table unless values are quoted and inner quotes are escaped.
  const Rows rows = {
      {QStringLiteral("Привет, \"мир\""), QStringLiteral("-5"), QStringLiteral("123456"), QStringLiteral("3,25"),
       QStringLiteral("12,5"), QStringLiteral("-12345,67"), QStringLiteral("29.02.2024"), QStringLiteral("1:02:03"),
       QStringLiteral("29.02.2024 1:02:03"), QStringLiteral("True"), QStringLiteral("две\r\nстроки")},
      std::vector<QString>(defs.size(), kNull)};
  const QString file = Path("list.txt");
  WriteTable(file, db::TTableType::ttDefault, 0, defs, rows);
  const QJsonObject dump = PythonDump(QStringLiteral("dump_text.py"), {file, Path("list.sch")});
  // The schema names the table after the file, without extension and in capitals: list.txt gives
  // LIST.
  EXPECT_EQ(dump[QStringLiteral("table")].toString(), QStringLiteral("LIST"));
  EXPECT_EQ(dump[QStringLiteral("filetype")].toString(), QStringLiteral("VARYING"));
  // Each entry is name, type, width and decimals. The 30 of the string and the 2 decimals of the
  // BCD field come from the definitions above; the other numbers go with the type.
  const std::vector<QString> fields = {QStringLiteral("Имя_ полное,CHAR,30,0"), QStringLiteral("Qty,SHORTINT,6,0"),
                                       QStringLiteral("N,LONGINT,11,0"),        QStringLiteral("Price,FLOAT,20,0"),
                                       QStringLiteral("Cost,MONEY,20,2"),       QStringLiteral("Sum,BCD,34,2"),
                                       QStringLiteral("Day,DATE,10,0"),         QStringLiteral("At,TIME,12,0"),
                                       QStringLiteral("Stamp,TIMESTAMP,23,0"),  QStringLiteral("Ok,BOOL,1,0"),
                                       QStringLiteral("Note,MEMO,0,0")};
  const QJsonArray got_fields = dump[QStringLiteral("fields")].toArray();
  ASSERT_EQ(got_fields.size(), static_cast<qsizetype>(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    QStringList parts;
    for (const QJsonValue& v : got_fields[static_cast<qsizetype>(i)].toArray()) parts << v.toString();
    EXPECT_EQ(parts.join(u','), fields[i]);
  }
  const QJsonArray records = dump[QStringLiteral("records")].toArray();
  ASSERT_EQ(records.size(), 2);
  // The text table uses a decimal point, year-month-day dates, two-digit hours and T for True,
  // whatever form the value was entered in.
  const std::vector<QString> first = {QStringLiteral("Привет, \"мир\""),
                                      QStringLiteral("-5"),
                                      QStringLiteral("123456"),
                                      QStringLiteral("3.25"),
                                      QStringLiteral("12.5"),
                                      QStringLiteral("-12345.67"),
                                      QStringLiteral("2024-02-29"),
                                      QStringLiteral("01:02:03"),
                                      QStringLiteral("2024-02-29 01:02:03"),
                                      QStringLiteral("T"),
                                      QStringLiteral("две\r\nстроки")};
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(records[0].toArray()[static_cast<qsizetype>(i)].toString(), first[i]) << i;
  // The csv reader gives a null as an empty text, for numbers and dates as well as strings.
  for (const QJsonValue& v : records[1].toArray()) EXPECT_EQ(v.toString(), QString());
}

}  // namespace
}  // namespace tabulon::bde::testing
