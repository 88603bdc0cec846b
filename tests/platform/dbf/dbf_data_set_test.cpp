// Tables written through TDbf: read back by independent readers at every
// level (names, types, values, memos, nulls, the Russian code page), names
// cut and made unique, the limits that raise, and seeded random tables
// read back through our own reader.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <variant>

#include "platform/db/field.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/dbf/dbf_test_support.h"

namespace tabulon::dbf::testing {
namespace {

using db::TFieldType;
using T = db::TFieldType;

// At 300 characters this is too long for a character field, so the LONGTEXT column that takes it
// is expected as a memo in the file.
const QString kLongText = QString(300, QChar(u'Ж'));

// The order is part of the contract: FillSample and the expected rows address these columns by
// position, so a new column belongs at the end or all of them must change.
const std::vector<Def> kSampleDefs = {
    {QStringLiteral("Название"), T::ftString, 20},
    {QStringLiteral("COUNT"), T::ftInteger},
    {QStringLiteral("BIG"), T::ftLargeint},
    {QStringLiteral("PRICE"), T::ftFloat},
    {QStringLiteral("BORN"), T::ftDate},
    {QStringLiteral("WHEN"), T::ftDateTime},
    {QStringLiteral("OK"), T::ftBoolean},
    {QStringLiteral("NOTE"), T::ftMemo},
    {QStringLiteral("LONGTEXT"), T::ftString, 300},
    {QStringLiteral("WIDE"), T::ftWideString, 6},
};

// Three records: full Cyrillic values, all blank, negative and small ones.
void FillSample(db::TDbf& t) {
  // Leaves the table closed, so a caller that wants to read through it has to open it again, which
  // puts it on the first record.
  t.Open();
  t.Append();
  t.Fields()[0]->SetAsString(QStringLiteral("Привет мир"));
  t.Fields()[1]->SetAsInteger(42);
  // Nine billion does not fit in 32 bits, so a column cut to an int would show here.
  t.Fields()[2]->SetAsLargeInt(9000000000LL);
  t.Fields()[3]->SetAsFloat(2.5);
  t.Fields()[4]->SetAsDateTime(vcl::EncodeDateTime(2024, 2, 29));
  t.Fields()[5]->SetAsDateTime(vcl::EncodeDateTime(2024, 2, 29, 10, 20, 30));
  t.Fields()[6]->SetAsBoolean(true);
  t.Fields()[7]->SetAsString(QStringLiteral("Заметка\r\nвторая строка"));
  t.Fields()[8]->SetAsString(kLongText);
  t.Fields()[9]->SetAsString(QStringLiteral("ёЁ"));
  t.Post();
  // Posting straight after Append sets no field at all, which gives the record of blanks.
  t.Append();
  t.Post();
  t.Append();
  t.Fields()[0]->SetAsString(QStringLiteral("x"));
  t.Fields()[1]->SetAsInteger(-7);
  // One above the smallest 64-bit value: 19 digits and a sign, exactly the 20 characters of the
  // numeric column.
  t.Fields()[2]->SetAsLargeInt(-9223372036854775807LL);
  t.Fields()[3]->SetAsFloat(-1234.125);
  t.Fields()[4]->SetAsDateTime(vcl::EncodeDateTime(1900, 1, 1));
  // The last second of a year: a time rounded up by a fraction would change the day, the month and
  // the year.
  t.Fields()[5]->SetAsDateTime(vcl::EncodeDateTime(1901, 12, 31, 23, 59, 59));
  t.Fields()[6]->SetAsBoolean(false);
  t.Fields()[8]->SetAsString(QStringLiteral("short"));
  t.Post();
  t.Close();
}

// Building rows through a named function makes each inner list one array element of the outer
// list.
QJsonArray Row(std::initializer_list<QJsonValue> values) { return QJsonArray(values); }

// Each test gets a fresh temporary directory, which is removed with the fixture. The tables are
// locals of the test bodies, so they are gone before it.
class DbfWriteTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir_;
};

TEST_F(DbfWriteTest, IndependentReaderReadsLevels3To5) {
  struct Case {
    int level;
    int version;  // with memo
  };
  // Levels 4 and 5 expect the same version byte, 0x8B, so the file does not tell them apart and a
  // level 5 table opens as level 4 below.
  for (const Case c : {Case{3, 0x83}, Case{4, 0x8B}, Case{5, 0x8B}}) {
    SCOPED_TRACE(c.level);
    // The levels share one path, so CreateTable has to replace the file that the previous round
    // left.
    const QString path = Path("sample.dbf");
    auto table = CreateTable(path, c.level, kSampleDefs);
    FillSample(*table);
    // Date-times are kept as their display text below level 7.
    table->Open();
    // The display text is taken from our own reader and then expected from the independent one.
    // The check for 10:20:30 below keeps an empty or cut text from passing in both.
    const QString when = table->Fields()[5]->AsString();
    EXPECT_EQ(table->OpenTableLevel(), c.level == 3 ? 3 : 4);
    EXPECT_EQ(table->OpenLanguageID(), 38);
    table->Close();
    EXPECT_TRUE(when.contains(QStringLiteral("10:20:30"))) << when.toStdString();

    const QJsonObject dump = Dump(QStringLiteral("dump_dbfread.py"), path);
    EXPECT_EQ(dump[QStringLiteral("version")].toInt(), c.version);
    EXPECT_EQ(dump[QStringLiteral("driver")].toInt(), 38);
    EXPECT_EQ(dump[QStringLiteral("encoding")].toString(), QStringLiteral("cp866"));
    // The widths leave room for the longest text of a value: 11 characters hold -2147483648, and
    // 20 hold a signed 64-bit number. PRICE has 20 characters of which six are decimals, and the
    // 300-character string has become a memo.
    const QJsonArray fields = {
        Row({QStringLiteral("Название"), QStringLiteral("C"), 20, 0}),
        Row({QStringLiteral("COUNT"), QStringLiteral("N"), 11, 0}),
        Row({QStringLiteral("BIG"), QStringLiteral("N"), 20, 0}),
        Row({QStringLiteral("PRICE"), QStringLiteral("N"), 20, 6}),
        Row({QStringLiteral("BORN"), QStringLiteral("D"), 8, 0}),
        Row({QStringLiteral("WHEN"), QStringLiteral("C"), 20, 0}),
        Row({QStringLiteral("OK"), QStringLiteral("L"), 1, 0}),
        Row({QStringLiteral("NOTE"), QStringLiteral("M"), 10, 0}),
        Row({QStringLiteral("LONGTEXT"), QStringLiteral("M"), 10, 0}),
        Row({QStringLiteral("WIDE"), QStringLiteral("C"), 6, 0}),
    };
    EXPECT_EQ(Json(dump[QStringLiteral("fields")].toArray()), Json(fields));
    // A blank character field comes back from this reader as an empty string, while blanks of the
    // other types come back as null. The level 7 script gives null for both.
    const QJsonArray records = {
        Row({QStringLiteral("Привет мир"), 42, 9000000000LL, 2.5, QStringLiteral("2024-02-29"), when, true,
             QStringLiteral("Заметка\r\nвторая строка"), kLongText, QStringLiteral("ёЁ")}),
        Row({QStringLiteral(""), QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null,
             QStringLiteral(""), QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QStringLiteral("")}),
        Row({QStringLiteral("x"), -7, QJsonValue(-9223372036854775807.0), -1234.125, QStringLiteral("1900-01-01"),
             QJsonValue::Undefined, false, QJsonValue::Null, QStringLiteral("short"), QStringLiteral("")}),
    };
    const QJsonArray got = dump[QStringLiteral("records")].toArray();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(Json(got[0]), Json(records[0]));
    EXPECT_EQ(Json(got[1]), Json(records[1]));
    // Two cells of the third record are checked on the copy and then overwritten with the expected
    // placeholders, so that the rest can be compared as a whole.
    QJsonArray third = got[2].toArray();
    EXPECT_TRUE(third[5].toString().contains(QStringLiteral("23:59:59")));
    // Read as an integer, because the expected row holds this number as a double, which cannot
    // represent it exactly and rounds it to -9223372036854775808.
    EXPECT_EQ(third[2].toInteger(), -9223372036854775807LL);
    third[5] = QJsonValue::Undefined;
    third[2] = records[2].toArray()[2];
    EXPECT_EQ(Json(third), Json(records[2]));
  }
}

// The same sample, but three columns now have binary forms: COUNT is a 4-byte I, PRICE an 8-byte O
// and WHEN an 8-byte @. BIG stays a 20-character number.
TEST_F(DbfWriteTest, Level7ReadsBackWithTheLevel7Layout) {
  const QString path = Path("sample7.dbf");
  auto table = CreateTable(path, 7, kSampleDefs);
  FillSample(*table);
  const QJsonObject dump = Dump(QStringLiteral("dump_level7.py"), path);
  EXPECT_EQ(dump[QStringLiteral("version")].toInt(), 0x8C);
  EXPECT_EQ(dump[QStringLiteral("driver")].toInt(), 38);
  EXPECT_EQ(dump[QStringLiteral("driver_name")].toString(), QStringLiteral("DB866RU0"));
  const QJsonArray fields = {
      Row({QStringLiteral("Название"), QStringLiteral("C"), 20, 0}),
      Row({QStringLiteral("COUNT"), QStringLiteral("I"), 4, 0}),
      Row({QStringLiteral("BIG"), QStringLiteral("N"), 20, 0}),
      Row({QStringLiteral("PRICE"), QStringLiteral("O"), 8, 0}),
      Row({QStringLiteral("BORN"), QStringLiteral("D"), 8, 0}),
      Row({QStringLiteral("WHEN"), QStringLiteral("@"), 8, 0}),
      Row({QStringLiteral("OK"), QStringLiteral("L"), 1, 0}),
      Row({QStringLiteral("NOTE"), QStringLiteral("M"), 10, 0}),
      Row({QStringLiteral("LONGTEXT"), QStringLiteral("M"), 10, 0}),
      Row({QStringLiteral("WIDE"), QStringLiteral("C"), 6, 0}),
  };
  EXPECT_EQ(Json(dump[QStringLiteral("fields")].toArray()), Json(fields));
  const QJsonArray records = {
      Row({QStringLiteral("Привет мир"), 42, 9000000000LL, 2.5, QStringLiteral("2024-02-29"),
           QStringLiteral("2024-02-29T10:20:30"), true, QStringLiteral("Заметка\r\nвторая строка"), kLongText,
           QStringLiteral("ёЁ")}),
      Row({QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null,
           QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null}),
      Row({QStringLiteral("x"), -7, QJsonValue::Undefined, -1234.125, QStringLiteral("1900-01-01"),
           QStringLiteral("1901-12-31T23:59:59"), false, QJsonValue::Null, QStringLiteral("short"), QJsonValue::Null}),
  };
  const QJsonArray got = dump[QStringLiteral("records")].toArray();
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(Json(got[0]), Json(records[0]));
  EXPECT_EQ(Json(got[1]), Json(records[1]));
  QJsonArray third = got[2].toArray();
  // As at the lower levels, the large number is compared as an integer first and then blanked out
  // to match the placeholder in the expected row.
  EXPECT_EQ(third[2].toInteger(), -9223372036854775807LL);
  third[2] = QJsonValue::Undefined;
  EXPECT_EQ(Json(third), Json(records[2]));

  // Our reader gives the framework types back.
  table->Open();
  // Two columns do not return as they were declared: the 300-character string reads as ftMemo,
  // since it was stored as one, and the wide string as ftString.
  const T types[] = {T::ftString,   T::ftInteger, T::ftLargeint, T::ftFloat, T::ftDate,
                     T::ftDateTime, T::ftBoolean, T::ftMemo,     T::ftMemo,  T::ftString};
  // Stops the test here on a wrong count, since the loop below indexes ten fields.
  ASSERT_EQ(table->Fields().Count(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(table->Fields()[i]->DataType(), types[i]) << i;
  EXPECT_EQ(table->Fields()[0]->FieldName(), QStringLiteral("Название"));
  EXPECT_EQ(table->OpenTableLevel(), 7);
}

TEST_F(DbfWriteTest, NamesAreCutToTheLevelLimitAndMadeUnique) {
  struct Case {
    int level;
    std::vector<QString> titles;
    std::vector<QString> names;
  };
  // Level 3 cuts names to 10 characters and level 7 to 31. A name already taken gets a number,
  // which replaces the tail when there is no room: the second title becomes Наименова1, still 10
  // long. The comparison ignores case, so id after ID turns into id1 and keeps its own letters. An
  // empty or blank title takes its position, FIELD3 for the third.
  const Case cases[] = {
      {3,
       {QStringLiteral("Наименование организации"), QStringLiteral("Наименование товара"), QString(),
        QStringLiteral("ID"), QStringLiteral("id"), QStringLiteral("Id")},
       {QStringLiteral("Наименован"), QStringLiteral("Наименова1"), QStringLiteral("FIELD3"), QStringLiteral("ID"),
        QStringLiteral("id1"), QStringLiteral("Id2")}},
      {7,
       {QStringLiteral("Наименование организации-получателя платежа"),
        QStringLiteral("Наименование организации-получателя счёта"), QStringLiteral("  ")},
       {QStringLiteral("Наименование организации-получа"), QStringLiteral("Наименование организации-получ1"),
        QStringLiteral("FIELD3")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::vector<Def> defs;
    for (const QString& title : c.titles) defs.push_back({title, T::ftString, 5});
    const QString path = Path("names.dbf");
    auto table = CreateTable(path, c.level, defs);
    table->Open();
    std::vector<QString> names;
    for (db::TField* field : table->Fields()) names.push_back(field->FieldName());
    EXPECT_EQ(names, c.names);
    // Values land in the field at the same position.
    table->Append();
    // Each field gets its own index as text, so after reopening a value that landed under a wrong
    // name shows up as a wrong number.
    for (int i = 0; i < table->Fields().Count(); ++i) table->Fields()[i]->SetAsString(QString::number(i));
    table->Post();
    table->Close();
    table->Open();
    for (int i = 0; i < table->Fields().Count(); ++i) EXPECT_EQ(table->Fields()[i]->AsString(), QString::number(i));
  }
}

TEST_F(DbfWriteTest, LimitsRaiseClearErrors) {
  struct Case {
    const char* what;
    int level;
    std::vector<Def> defs;
    const char* message;
  };
  // One more than the 128 fields that level 3 accepts.
  std::vector<Def> many(129, Def{QStringLiteral("F"), T::ftInteger});
  // 260 fields of 254 bytes make 66040, above the limit of 65535. The case runs at level 7 because
  // at level 3 the field count would already be refused.
  std::vector<Def> wide(260, Def{QStringLiteral("S"), T::ftString, 254});
  // The messages are fragments to be found in the error text. The composite case puts a valid
  // field first, so the error has to name the second one and not just the start of the list.
  const Case cases[] = {
      {"composite type",
       7,
       {{QStringLiteral("A"), T::ftInteger}, {QStringLiteral("Адрес"), T::ftADT}},
       "Field 'Адрес': a dBase table has no form for the type ftADT"},
      {"nested dataset", 4, {{QStringLiteral("DETAIL"), T::ftDataSet}}, "Field 'DETAIL'"},
      {"binary at level 3",
       3,
       {{QStringLiteral("PHOTO"), T::ftGraphic}},
       "Field 'PHOTO': a level 3 table cannot hold binary values"},
      {"field count", 3, many, "at most 128 fields, not 129"},
      {"record length", 7, wide, "longer than 65535"},
      {"no fields", 7, {}, "at least one field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Path("limits.dbf");
    // Clears the path first, so that the existence check at the end of the round speaks for this
    // case alone.
    QFile::remove(path);
    try {
      auto table = CreateTable(path, c.level, c.defs);
      // This records a failure without throwing, so the handler below does not swallow it and the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError& error) {
      EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message))) << error.Message().toStdString();
    }
    // A refused definition must not leave a file behind, not even a partly written one.
    EXPECT_FALSE(QFile::exists(path));
  }
}

TEST_F(DbfWriteTest, ValueTooWideRaisesOnPostNamingFieldAndValue) {
  struct Case {
    int level;
    double value;
    const char* shown;
  };
  // The column has 20 characters with six decimals. 1e15 needs 16 digits, a point and six
  // decimals, 23 in all. The second value needs a sign, 13 digits, a point and six decimals, 21,
  // which is just one too many. Level 7 is left out because it stores floats in 8 binary bytes,
  // where this width does not apply.
  for (const Case c : {Case{3, 1e15, "1000000000000000"}, Case{5, -1234567890123.5, "-1234567890123.5"}}) {
    const QString path = Path("wide.dbf");
    auto table =
        CreateTable(path, c.level, {{QStringLiteral("ID"), T::ftInteger}, {QStringLiteral("SUMMA"), T::ftFloat}});
    table->Open();
    table->Append();
    // A valid value in the first field, so the error must pick out SUMMA among the two.
    table->Fields()[0]->SetAsInteger(1);
    table->Fields()[1]->SetAsFloat(c.value);
    try {
      table->Post();
      ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError& error) {
      EXPECT_TRUE(error.Message().contains(QStringLiteral("'SUMMA'"))) << error.Message().toStdString();
      // The value is expected in plain digits, so an exponent form such as 1e+15 would fail.
      EXPECT_TRUE(error.Message().contains(QString::fromLatin1(c.shown))) << error.Message().toStdString();
    }
    // Gives up the record whose post failed. The count of 0 after reopening then shows that no
    // part of it reached the table.
    table->Cancel();
    table->Close();
    table->Open();
    EXPECT_EQ(table->RecordCount(), 0);
  }
}

TEST_F(DbfWriteTest, EmptyTableHasItsFieldsAndNoRows) {
  // A memo column is included so that tables with a memo field and no memo text are covered at
  // each level.
  for (const int level : {3, 4, 5, 7}) {
    SCOPED_TRACE(level);
    const QString path = Path("empty.dbf");
    auto table = CreateTable(path, level, {{QStringLiteral("ID"), T::ftInteger}, {QStringLiteral("NOTE"), T::ftMemo}});
    table->Open();
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_EQ(table->Fields().Count(), 2);
    table->Close();
    // Level 7 has a different layout, so it is read by its own script.
    const QJsonObject dump =
        Dump(level == 7 ? QStringLiteral("dump_level7.py") : QStringLiteral("dump_dbfread.py"), path);
    EXPECT_EQ(dump[QStringLiteral("fields")].toArray().size(), 2);
    EXPECT_TRUE(dump[QStringLiteral("records")].toArray().isEmpty());
  }
}

TEST_F(DbfWriteTest, LanguageZeroWritesTheSystemAnsiDriver) {
  const QString path = Path("ansi.dbf");
  // The last argument is the language. The other tests here leave it out and get driver 38 with
  // cp866; zero selects the system ANSI code page, expected here as 0xC9 with cp1251.
  auto table = CreateTable(path, 4, {{QStringLiteral("Имя"), T::ftString, 10}}, 0);
  table->Open();
  table->Append();
  table->Fields()[0]->SetAsString(QStringLiteral("Щука"));
  table->Post();
  table->Close();
  const QJsonObject dump = Dump(QStringLiteral("dump_dbfread.py"), path);
  EXPECT_EQ(dump[QStringLiteral("driver")].toInt(), 0xC9);
  EXPECT_EQ(dump[QStringLiteral("encoding")].toString(), QStringLiteral("cp1251"));
  // Read by the independent reader through the code page named in the header, so text written in
  // one code page under the mark of another would come out garbled.
  EXPECT_EQ(dump[QStringLiteral("records")].toArray()[0].toArray()[0].toString(), QStringLiteral("Щука"));
}

// Seeded random tables of every type at each level, read back through our
// own reader with the typed getters.
TEST_F(DbfWriteTest, RandomTablesRoundTripAtEveryLevel) {
  // Types drawn for the columns. Date-times are not among them; below level 7 they are kept as
  // text.
  const T kinds[] = {T::ftString,  T::ftInteger, T::ftLargeint, T::ftFloat,   T::ftDate,
                     T::ftBoolean, T::ftMemo,    T::ftSmallint, T::ftCurrency};
  for (const int level : {3, 4, 5, 7}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << "level " << level << " seed " << seed);
      // Each level and seed pair has its own stream, for example 103 for level 3 with seed 1. An
      // added or removed draw shifts everything after it and so changes the tables.
      std::mt19937 random(seed * 100 + static_cast<uint32_t>(level));
      std::vector<Def> defs;
      const int field_count = 1 + static_cast<int>(random() % 12);
      for (int i = 0; i < field_count; ++i) {
        const T type = kinds[random() % std::size(kinds)];
        // Strings get a width from 1 to 40; the other types pass 0.
        defs.push_back(
            {QStringLiteral("F%1").arg(i), type, type == T::ftString ? 1 + static_cast<int>(random() % 40) : 0});
      }
      // The wrapper gives dates an alternative of their own in the variant, apart from plain
      // doubles, so the check at the end can choose AsDateTime for them.
      struct Day {
        vcl::TDateTime value;
      };
      using Value = std::variant<std::monostate, QString, int64_t, double, bool, Day>;
      // The expected table, indexed by row and then by field. A monostate stands for a blank.
      std::vector<std::vector<Value>> model;
      const QString path = Path("random.dbf");
      auto table = CreateTable(path, level, defs);
      table->Open();
      // From 0 to 59 rows, so a table without records can come up too.
      const int rows = static_cast<int>(random() % 60);
      for (int r = 0; r < rows; ++r) {
        table->Append();
        std::vector<Value> row;
        for (int i = 0; i < field_count; ++i) {
          db::TField& f = *table->Fields()[i];
          if (random() % 5 == 0) {
            // About one field in five is left unset. The default-built value is the monostate,
            // which the check reads as null.
            row.emplace_back();
            continue;
          }
          switch (defs[static_cast<size_t>(i)].type) {
            case T::ftString: {
              QString s;
              // At least one character, because an empty string would be a blank and read back as
              // null, and at most the width of the column. The letters are Latin or Cyrillic and
              // take one byte each in the table's code page, so a text of full width still fits.
              const int n = 1 + static_cast<int>(random() % static_cast<uint32_t>(defs[static_cast<size_t>(i)].size));
              for (int k = 0; k < n; ++k)
                s += QChar(static_cast<char16_t>(random() % 2 ? u'a' + random() % 26 : u'а' + random() % 32));
              if (s.endsWith(u' ')) s.chop(1);
              f.SetAsString(s);
              row.emplace_back(s);
              break;
            }
            case T::ftMemo: {
              // Up to 1200 characters, far beyond what a character field could hold.
              const QString s = QString(1 + static_cast<int>(random() % 1200), QChar(u'м'));
              f.SetAsString(s);
              row.emplace_back(s);
              break;
            }
            case T::ftInteger: {
              // The cast covers negative numbers as well. Setting the lowest bit leaves odd
              // numbers, so neither zero nor the smallest 32-bit value occurs.
              const int64_t v = static_cast<int32_t>(random()) | 1;
              f.SetAsInteger(static_cast<int32_t>(v));
              row.emplace_back(v);
              break;
            }
            case T::ftSmallint: {
              // The cast keeps the low 16 bits, which gives the full range from -32768 to 32767.
              const int64_t v = static_cast<int16_t>(random());
              f.SetAsInteger(static_cast<int32_t>(v));
              row.emplace_back(v);
              break;
            }
            case T::ftLargeint: {
              // A 32-bit draw shifted by 31 stays below 2 to the power 63, and the second draw
              // changes just the low bits. The result is therefore never negative, and flipping
              // its sign cannot overflow.
              int64_t v = (static_cast<int64_t>(random()) << 31) ^ random();
              if (random() % 2 != 0) v = -v;
              f.SetAsLargeInt(v);
              row.emplace_back(v);
              break;
            }
            case T::ftFloat:
            case T::ftCurrency: {
              // A division by 64 leaves at most six decimals, as in 1/64 = 0.015625. The size
              // stays within 33554432, so the text fits in 20 characters and the values can be
              // compared for exact equality.
              const double v = (static_cast<double>(random()) - 2147483648.0) / 64.0;  // exact in 6 decimals
              f.SetAsFloat(v);
              row.emplace_back(v);
              break;
            }
            case T::ftDate: {
              // Days stop at 28, so the date exists in each month of each year.
              const vcl::TDateTime v =
                  vcl::EncodeDateTime(1 + static_cast<int>(random() % 9999), 1 + static_cast<int>(random() % 12),
                                      1 + static_cast<int>(random() % 28));
              f.SetAsDateTime(v);
              row.emplace_back(Day{v});
              break;
            }
            case T::ftBoolean: {
              const bool v = random() % 2 != 0;
              f.SetAsBoolean(v);
              row.emplace_back(v);
              break;
            }
            default: row.emplace_back(); break;
          }
        }
        table->Post();
        model.push_back(std::move(row));
      }
      table->Close();
      table->Open();
      // Must stop on a wrong count, since the walk below uses the row number as an index into the
      // model.
      ASSERT_EQ(table->RecordCount(), rows);
      int r = 0;
      // Rows are expected in the order in which they were appended, so r advances together with
      // the cursor.
      for (table->First(); !table->Eof(); table->Next(), ++r) {
        for (int i = 0; i < field_count; ++i) {
          const db::TField& f = *table->Fields()[i];
          const Value& v = model[static_cast<size_t>(r)][static_cast<size_t>(i)];
          SCOPED_TRACE(::testing::Message() << "row " << r << " field " << i);
          if (std::holds_alternative<std::monostate>(v)) {
            EXPECT_TRUE(f.IsNull());
          } else if (const auto* s = std::get_if<QString>(&v)) {
            EXPECT_EQ(f.AsString(), *s);
          } else if (const auto* n = std::get_if<int64_t>(&v)) {
            // The three integer types share int64_t in the model, so all of them are read through
            // AsLargeInt.
            EXPECT_EQ(f.AsLargeInt(), *n);
          } else if (const auto* d = std::get_if<double>(&v)) {
            EXPECT_EQ(f.AsFloat(), *d);
          } else if (const auto* b = std::get_if<bool>(&v)) {
            EXPECT_EQ(f.AsBoolean(), *b);
          } else if (const auto* day = std::get_if<Day>(&v)) {
            EXPECT_EQ(f.AsDateTime(), day->value);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tabulon::dbf::testing
