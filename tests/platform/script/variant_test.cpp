// The program's QVariant values as script values.
#include "platform/script/fs_variant.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <vector>

namespace tabulon::fs {
namespace {

TEST(VariantValue, ConvertsEachKind) {
  struct Case {
    QVariant value;
    TfsValueType type;
    QString text;
  };
  // Dates become Floats counting days from 30 December 1899, with the time as the fraction: 31
  // December 1899 is 1, and noon on 1 January 1900 is 2.5. Unsigned values stay Integers while
  // they fit; the largest quint64 does not, so it becomes a Float and its text is rounded.
  const std::vector<Case> cases = {
      {QVariant(), TfsValueType::Empty, ""},
      {QVariant::fromValue(nullptr), TfsValueType::Null, ""},
      {QVariant(true), TfsValueType::Boolean, "True"},
      {QVariant(-7), TfsValueType::Integer, "-7"},
      {QVariant(qint64{1} << 40), TfsValueType::Integer, "1099511627776"},
      {QVariant(quint64{42}), TfsValueType::Integer, "42"},
      {QVariant(std::numeric_limits<quint64>::max()), TfsValueType::Float, "1,84467440737096E19"},
      {QVariant(2.5), TfsValueType::Float, "2,5"},
      {QVariant(QStringLiteral("текст")), TfsValueType::String, "текст"},
      {QVariant(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), TfsValueType::Float, "2,5"},
      {QVariant(QDate(1899, 12, 31)), TfsValueType::Float, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toString().toStdString());
    const TfsValue got = FsValueOfVariant(c.value);
    EXPECT_EQ(got.Type(), c.type);
    EXPECT_EQ(got.AsString(), c.text);
  }
}

// Conversion goes down into nested lists, so an inner list arrives as an array inside the array,
// and a QStringList is accepted as well as a QVariantList.
TEST(VariantValue, ListsBecomeArrays) {
  const TfsValue got = FsValueOfVariant(QVariantList{1, QStringLiteral("a"), QVariantList{true}});
  ASSERT_TRUE(got.IsArray());
  // A fatal check, because the lines after it index the elements and must not run on a shorter
  // array.
  ASSERT_EQ(got.Elements().size(), 3U);
  EXPECT_EQ(got.Elements()[0].AsInteger(), 1);
  EXPECT_EQ(got.Elements()[1].AsString(), "a");
  ASSERT_TRUE(got.Elements()[2].IsArray());
  EXPECT_TRUE(got.Elements()[2].Elements()[0].AsBoolean());
  EXPECT_EQ(FsValueOfVariant(QStringList{"x", "y"}).Elements()[1].AsString(), "y");
}

}  // namespace
}  // namespace tabulon::fs
