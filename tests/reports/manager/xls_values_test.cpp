// Datasets as tables of the workbook fill: field values and variants as
// cell values, and a dataset read from its first record to its end.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/rtl/date_time.h"
#include "reports/manager/data_set_table.h"

namespace tabulon::reports {
namespace {

using db::TFieldType;

// Compares type and value: 7 as text is not 7 as a number.
void ExpectCell(const QVariant& actual, const QVariant& expected) {
  // QVariant's own comparison converts between number types, so an int 5 would equal a qint64 5;
  // the type has to be compared separately.
  EXPECT_EQ(actual.typeId(), expected.typeId()) << actual.typeName() << " / " << expected.typeName();
  EXPECT_EQ(actual, expected);
}

TEST(XlsValuesTest, FieldValuesBecomeCellsOfTheirType) {
  // Registered before the first client dataset of the test is created.
  db::RegisterEngineEntry(&DllGetClassObject);
  // Carries a time of day on purpose: the date field must drop it, the date and time field must
  // keep it to the second.
  const QDateTime moment(QDate(2024, 2, 29), QTime(13, 45, 10));
  struct Case {
    const char* name;
    TFieldType type;
    int size;
    std::function<void(db::TField&)> set;
    QVariant expected;
  };
  // Every integer type widens to qint64; 2 to the power of 40 would not fit 32 bits. Currency
  // comes out as a plain double. A memo gives its text, but a blob gives an invalid value even
  // though "raw" was stored in it.
  const std::vector<Case> cases = {
      {"I", TFieldType::ftInteger, 0, [](db::TField& f) { f.SetAsInteger(-7); }, QVariant::fromValue<qint64>(-7)},
      {"S", TFieldType::ftSmallint, 0, [](db::TField& f) { f.SetAsInteger(12); }, QVariant::fromValue<qint64>(12)},
      {"L", TFieldType::ftLargeint, 0, [](db::TField& f) { f.SetAsLargeInt(int64_t{1} << 40); },
       QVariant::fromValue<qint64>(int64_t{1} << 40)},
      {"B", TFieldType::ftBoolean, 0, [](db::TField& f) { f.SetAsBoolean(true); }, QVariant(true)},
      {"F", TFieldType::ftFloat, 0, [](db::TField& f) { f.SetAsFloat(2.5); }, QVariant(2.5)},
      {"C", TFieldType::ftCurrency, 0, [](db::TField& f) { f.SetAsFloat(3.25); }, QVariant(3.25)},
      {"D", TFieldType::ftDate, 0, [&](db::TField& f) { f.SetAsDateTime(vcl::FromQDateTime(moment)); },
       QVariant(QDate(2024, 2, 29))},
      {"DT", TFieldType::ftDateTime, 0, [&](db::TField& f) { f.SetAsDateTime(vcl::FromQDateTime(moment)); },
       QVariant(moment)},
      {"T", TFieldType::ftString, 10, [](db::TField& f) { f.SetAsString(QStringLiteral("abc")); },
       QVariant(QStringLiteral("abc"))},
      {"M", TFieldType::ftMemo, 0, [](db::TField& f) { f.SetAsString(QStringLiteral("long text")); },
       QVariant(QStringLiteral("long text"))},
      {"BL", TFieldType::ftBlob, 0, [](db::TField& f) { f.SetAsString(QStringLiteral("raw")); }, QVariant()},
  };
  db::TClientDataSet data(nullptr);
  // The order of the definitions is the order of the columns, so index i of the cases is also the
  // index given to Value().
  for (const Case& c : cases) data.FieldDefs().Add(QString::fromLatin1(c.name), c.type, c.size);
  data.CreateDataSet();
  data.SetLogChanges(false);
  data.Append();
  // The first record takes all its values between Append and Post; the second is posted untouched
  // to get nulls.
  for (const Case& c : cases) c.set(data.FieldByName(QString::fromLatin1(c.name)));
  data.Post();
  data.Append();  // every value blank
  data.Post();

  // The table reads the dataset itself and not a copy, which is why closing the dataset further
  // down shows in it.
  TDataSetTable table(data);
  QStringList names;
  for (const Case& c : cases) names.append(QString::fromLatin1(c.name));
  EXPECT_EQ(table.FieldNames(), names);
  table.First();
  ASSERT_FALSE(table.Eof());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectCell(table.Value(static_cast<int>(i)), cases[i].expected);
  }
  table.Next();
  ASSERT_FALSE(table.Eof());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // A null is an invalid variant, not a zero, false or empty text, whatever the type of the
    // field.
    EXPECT_FALSE(table.Value(static_cast<int>(i)).isValid());
  }
  // With eleven columns the valid indexes are 0 to 10; -1 and 11 give an invalid value instead of
  // failing.
  EXPECT_FALSE(table.Value(-1).isValid());
  EXPECT_FALSE(table.Value(static_cast<int>(cases.size())).isValid());
  // Steps past the second and last record, and only then is the end reported.
  table.Next();
  EXPECT_TRUE(table.Eof());
  // Read again from the start.
  table.First();
  EXPECT_FALSE(table.Eof());

  data.Close();
  // A closed dataset counts as an empty table: going to its start is at its end at once.
  table.First();
  EXPECT_TRUE(table.Eof());
}

TEST(XlsValuesTest, VariantsBecomeCellValues) {
  struct Case {
    const char* label;
    QVariant value;
    QVariant expected;
  };
  // Integers become qint64 if they fit. The largest unsigned value, 18446744073709551615, is
  // beyond qint64's 9223372036854775807 and becomes a double, which rounds it to 2 to the power of
  // 64. A time alone becomes text, "01:02:03", and bytes become text too; dates keep their type.
  const Case cases[] = {
      {"none", QVariant(), QVariant()},
      {"int", QVariant(5), QVariant::fromValue<qint64>(5)},
      {"unsigned", QVariant(5U), QVariant::fromValue<qint64>(5)},
      {"large unsigned", QVariant::fromValue(std::numeric_limits<qulonglong>::max()),
       QVariant(static_cast<double>(std::numeric_limits<qulonglong>::max()))},
      {"float", QVariant(1.5F), QVariant(1.5)},
      {"double", QVariant(-0.125), QVariant(-0.125)},
      {"bool", QVariant(false), QVariant(false)},
      {"text", QVariant(QStringLiteral("x=y")), QVariant(QStringLiteral("x=y"))},
      {"date", QVariant(QDate(2020, 1, 31)), QVariant(QDate(2020, 1, 31))},
      {"date and time", QVariant(QDateTime(QDate(2020, 1, 31), QTime(8, 0))),
       QVariant(QDateTime(QDate(2020, 1, 31), QTime(8, 0)))},
      {"time", QVariant(QTime(1, 2, 3)), QVariant(QStringLiteral("01:02:03"))},
      {"bytes", QVariant(QByteArray("ab")), QVariant(QStringLiteral("ab"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Compares the type as well, so the 5 of an unsigned input must really have become a qint64.
    ExpectCell(VariantCellValue(c.value), c.expected);
  }
}

}  // namespace
}  // namespace tabulon::reports
