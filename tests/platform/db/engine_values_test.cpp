// Engine value conversions and value texts: calendar days, date-times on
// both sides of the epoch, BCD digits, floats, and the fixed text forms.
#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

#include <cmath>

#include "platform/db/engine_values.h"
#include "platform/db/value_text.h"

namespace tabulon::db {
namespace {

TEST(EngineValuesTest, DayNumbersFollowTheProlepticGregorianCalendar) {
  struct Case {
    int64_t day;
    int year, month, day_of_month;
  };
  // The days sit on the calendar's edges. Four years are 4 * 365 + 1 = 1461 days; a century is 25
  // * 1461 - 1 = 36524, since year 100 is no leap year; 400 years are 4 * 36524 + 1 = 146097. Day
  // 0 falls in year 0, and 1 March 1900 follows 28 February.
  const Case cases[] = {
      {1, 1, 1, 1},           {365, 1, 12, 31},     {1461, 4, 12, 31},     {36524, 100, 12, 31}, {146097, 400, 12, 31},
      {693594, 1899, 12, 30}, {730120, 2000, 1, 1}, {730179, 2000, 2, 29}, {693655, 1900, 3, 1}, {0, 0, 12, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    const CivilDate d = CivilFromEngineDay(c.day);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day_of_month);
    // The reverse conversion is checked on the same rows, so both directions must agree.
    EXPECT_EQ(EngineDayFromCivil(c.year, c.month, c.day_of_month), c.day);
  }
}

TEST(EngineValuesTest, DateTimesSplitAndCombineOnBothSidesOfTheEpoch) {
  // An engine date-time counts milliseconds, and the split rounds the day down so that the time
  // part is not negative: -1 = -1 * 86400000 + 86399999.
  const EngineDayTime minus_one = SplitEngineDateTime(-1.0);
  EXPECT_EQ(minus_one.day_number, -1);
  EXPECT_EQ(minus_one.ms, 86399999);

  // -1.25: 29 December 1899, 6:00.
  const EngineDayTime early = SplitDateTime(-1.25);
  EXPECT_EQ(early.day_number, kEngineDateDelta - 1);
  EXPECT_EQ(early.ms, 6 * 3600000);
  EXPECT_DOUBLE_EQ(CombineDateTime(early.day_number, early.ms), -1.25);

  for (const double v : {0.0, 1.5, 36526.75, -700.5, 44000.123}) {
    SCOPED_TRACE(v);
    // The tolerance is in days: 1e-9 is less than a tenth of a millisecond.
    EXPECT_NEAR(EngineDateTimeToDateTime(DateTimeToEngineDateTime(v)), v, 1e-9);
    EXPECT_NEAR(SqlTimeStampToDateTime(DateTimeToSqlTimeStamp(v)), v, 1e-9);
  }
}

TEST(EngineValuesTest, ExtendedFloatsKeepTheirValue) {
  uint8_t slot[10];
  for (const double v : {0.0, -2.5, 1e300, 0.1}) {
    StoreExtended(slot, v);
    // Exact equality is right here, because the 80-bit format holds every double without loss.
    EXPECT_EQ(LoadExtended(slot), v);
  }
}

TEST(EngineValuesTest, BcdTextsComeFromTheDigits) {
  struct Case {
    std::vector<uint8_t> bcd;
    int fixed;
    const char* text;
  };
  // Byte 0 is the precision. Byte 1 holds the scale, with 0x80 for the sign and 0x40 for a special
  // value. The digits follow, two to a byte, high half first: 12 34 50 with precision 5 is 12345,
  // and scale 2 makes it 123,45. A fixed of -1 drops trailing zeros; otherwise it is the number of
  // decimals, cut and not rounded, so 10,57 with 1 gives 10,5.
  const Case cases[] = {
      {{5, 2, 0x12, 0x34, 0x50}, -1, "123,45"},
      {{5, 0x82, 0x00, 0x00, 0x50}, -1, "-0,05"},
      {{5, 0x82, 0x00, 0x00, 0x00}, -1, "0"},  // a negative zero shows no sign
      {{4, 2, 0x10, 0x50}, -1, "10,5"},
      {{4, 2, 0x10, 0x50}, 2, "10,50"},
      {{4, 2, 0x10, 0x57}, 1, "10,5"},
      {{3, 0, 0x12, 0x30}, -1, "123"},
      {{5, 0x42, 0x12, 0x34, 0x50}, -1, ""},  // special: not a number
      {{3, 4, 0x12, 0x30}, -1, ""},           // scale above the precision
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BcdToText(c.bcd.data(), static_cast<int>(c.bcd.size()), u',', c.fixed), c.text);
  }
  // A precision larger than the slot holds is not read past the slot.
  const uint8_t short_slot[] = {20, 0, 0x12};
  EXPECT_EQ(BcdToText(short_slot, 3, u','), "");
  const uint8_t v[] = {5, 2, 0x12, 0x34, 0x50};
  EXPECT_DOUBLE_EQ(BcdToDouble(v, 5), 123.45);
}

TEST(EngineValuesTest, TextAndDoublesBecomeBcdOfTheFieldsPrecisionAndScale) {
  EXPECT_EQ(TextToBcd(u"123.45", 5, 2), (std::vector<uint8_t>{5, 2, 0x12, 0x34, 0x50}));
  // Blanks around the text are ignored, and comma and point both serve as the decimal separator.
  // The digits are padded on the left to the precision: 0005 with scale 2 is 0,05.
  EXPECT_EQ(TextToBcd(u" -0,050 ", 4, 2), (std::vector<uint8_t>{4, 0x82, 0x00, 0x05}));
  EXPECT_EQ(TextToBcd(u"-0", 4, 2), (std::vector<uint8_t>{4, 2, 0x00, 0x00}));
  EXPECT_EQ(TextToBcd(u"9.999", 3, 2), (std::vector<uint8_t>{3, 2, 0x99, 0x90}));  // extra decimals dropped
  EXPECT_FALSE(TextToBcd(u"123.4", 4, 2));                                         // three integer digits, room for two
  EXPECT_FALSE(TextToBcd(u"1.2.3", 5, 2));
  EXPECT_FALSE(TextToBcd(u"", 5, 2));
  EXPECT_FALSE(TextToBcd(u"-", 5, 2));
  // A double is rounded to the scale, where a text has its extra decimals dropped: 12.346 becomes
  // 12.35, padded to ten digits.
  EXPECT_EQ(DoubleToBcd(12.346, 10, 2), (std::vector<uint8_t>{10, 2, 0x00, 0x00, 0x00, 0x12, 0x35}));
  // Precision 4 with scale 2 leaves room for two integer digits, so 123 has no result.
  EXPECT_FALSE(DoubleToBcd(123.0, 4, 2));
  EXPECT_FALSE(DoubleToBcd(std::nan(""), 10, 2));
}

TEST(ValueTextTest, NumbersAndDatesHaveOneFixedForm) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // digits is the number of significant digits kept, so the 18-digit integer is rounded to 15 and
  // shown with an exponent. The float 0.1f is not exactly 0.1 once widened to double; asking for 7
  // digits hides the difference.
  const Case floats[] = {
      {0.1, 15, "0,1"},       {100, 15, "100"},       {-2.5, 15, "-2,5"},
      {1e20, 15, "1E20"},     {1.5e-7, 15, "1,5E-7"}, {123456789012345678.0, 15, "1,23456789012346E17"},
      {0.0001, 15, "0,0001"}, {0.1f, 7, "0,1"},       {INFINITY, 15, "INF"},
  };
  for (const Case& c : floats) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatFloat(c.value, c.digits), c.text);
  }
  EXPECT_EQ(FormatFixed(2.5, 2), "2,50");
  EXPECT_EQ(FormatDate(730120), "01.01.2000");
  // Years above 9999 are written in full.
  EXPECT_EQ(FormatDate(EngineDayFromCivil(12345, 6, 7)), "07.06.12345");
  EXPECT_EQ(FormatTime(0), "0:00:00");
  // Milliseconds are dropped, not rounded, or this time would become 24:00:00.
  EXPECT_EQ(FormatTime(86399999), "23:59:59");
  EXPECT_EQ(FormatDateTime(730120, 999), "01.01.2000");  // under a second counts as midnight
  EXPECT_EQ(FormatDateTime(730120, 1000), "01.01.2000 0:00:01");
  EXPECT_EQ(FormatHex(QByteArray("\x0a\xff", 2)), "0AFF");
}

TEST(ValueTextTest, ReadingTextsAcceptsTheUsualSeparators) {
  EXPECT_EQ(ParseFloat(u" 1,25 "), 1.25);
  EXPECT_EQ(ParseFloat(u"+2.5E-1"), 0.25);
  // A blank inside the number is not taken as a thousands separator.
  EXPECT_FALSE(ParseFloat(u"1 000"));
  // A leading $ marks hexadecimal: 1 * 16 + 15 = 31.
  EXPECT_EQ(ParseInteger(u"$1F"), 31);
  EXPECT_FALSE(ParseInteger(u"12a"));

  const auto date = ParseDateTime(u"29-02-2000", TDateTimeText::DateOnly);
  ASSERT_TRUE(date);
  EXPECT_EQ(date->day_number, 730179);
  // 1900 is not a leap year, 2000 above is.
  EXPECT_FALSE(ParseDateTime(u"29.02.1900", TDateTimeText::DateOnly));
  EXPECT_FALSE(ParseDateTime(u"01.13.2000", TDateTimeText::DateOnly));
  EXPECT_FALSE(ParseDateTime(u"1.2-2000", TDateTimeText::DateOnly));  // mixed separators
  const auto both = ParseDateTime(u"31.12.1999  23:59:59.5", TDateTimeText::DateAndOptionalTime);
  ASSERT_TRUE(both);
  // 23:59:59 is 86399 seconds, and the .5 adds 500 ms. The two blanks between date and time are
  // accepted.
  EXPECT_EQ(both->ms, 86399500);
  EXPECT_FALSE(ParseDateTime(u"12:60", TDateTimeText::TimeOnly));
  EXPECT_FALSE(ParseDateTime(u"01.01.2000", TDateTimeText::TimeOnly));
}

TEST(ValueTextTest, AnsiTextsReadInTheirCodePageOrAsUtf8) {
  const struct {
    QByteArray bytes;
    uint32_t code_page;
    QString expected;
  } cases[] = {
      {"\xD2\xE5\xF1\xF2", 1251, QStringLiteral("Тест")},
      {QStringLiteral("Тест").toUtf8(), 1251, QStringLiteral("Тест")},  // UTF-8 from elsewhere
      {"\xD2\xE5\xF1\xF2", 65001, QStringLiteral("Тест")},              // no UTF-8: the system code page
      {"\xE4", 1252, QStringLiteral("ä")},
      {"plain", 1251, QStringLiteral("plain")},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAnsi(c.bytes, c.code_page), c.expected) << c.bytes.toHex().constData();

  EXPECT_EQ(EncodeAnsi(QStringLiteral("Тест"), 1251), QByteArray("\xD2\xE5\xF1\xF2"));
  // Each character that the code page lacks becomes one question mark.
  EXPECT_EQ(EncodeAnsi(QStringLiteral("Тест 日本"), 1251), QByteArray("\xD2\xE5\xF1\xF2 ??"));
}

}  // namespace
}  // namespace tabulon::db
