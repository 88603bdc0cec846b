// Integer text without the C locale, and date-time values.
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace tabulon::vcl {
namespace {

// Checks the conversions between text and integers and between calendar parts and TDateTime. The
// Try functions report failure as an empty optional, and StrToInt turns the same failure into an
// exception carrying the text.
TEST(NumberText, ParsesAsTheRunTimeLibraryDoes) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // Decimal text must fit the signed range, but sixteen hex digits are taken as a 64-bit pattern,
  // so all F gives -1; a seventeenth significant digit is refused. Leading spaces are skipped,
  // trailing ones are an error.
  const Case cases[] = {
      {"12", 12},
      {"  -7", -7},
      {"+3", 3},
      {"$1F", 31},
      {"0x10", 16},
      {"-$10", -16},
      {"12 ", {}},
      {"1.5", {}},
      {"", {}},
      {"-", {}},
      {"$", {}},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", {}},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"$1FFFFFFFFFFFFFFFF", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TryStrToInt64(QString::fromLatin1(c.text)), c.value) << c.text;
  EXPECT_EQ(TryStrToInt("2147483648"), std::nullopt);
  EXPECT_EQ(IntToStr(-1234567), "-1234567");
}

TEST(NumberText, StrToIntRaisesTheConversionError) {
  EXPECT_EQ(StrToInt(" 80"), 80);
  for (const char* text : {"8x", "", "2147483648"}) {
    try {
      (void)StrToInt(QString::fromLatin1(text));
      // Reached only if no exception came, which must count as a failure.
      ADD_FAILURE() << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(text)));
    }
  }
}

TEST(DateTime, DaysSince1899WithTimeAsFraction) {
  const TDateTime v = EncodeDateTime(2024, 2, 29, 13, 5, 9, 42);
  const DateTimeParts p = DecodeDateTime(v);
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 5);
  EXPECT_EQ(p.second, 9);
  EXPECT_EQ(p.msec, 42);
  EXPECT_EQ(p.day_of_week, 5);  // Thursday
  // Day 0 is 30 December 1899, which makes 1 January 1900 day 2.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
  // Before the epoch the fraction's magnitude is the time of day.
  const DateTimeParts before = DecodeDateTime(-1.25);
  // The whole part, -1, is 29 December 1899, and the fraction 0.25 counts forward from its
  // midnight: 6:00.
  EXPECT_EQ(before.day, 29);
  EXPECT_EQ(before.hour, 6);
  // 23:59:59.9996 rounds to the next day, not to a 24th hour.
  const DateTimeParts carry = DecodeDateTime(1.0 - 0.0004 / 86400.0);
  // The value lies on day 0, 30 December; rounding to milliseconds has to carry into the date as
  // well as the hour.
  EXPECT_EQ(carry.day, 31);
  EXPECT_EQ(carry.hour, 0);
}

}  // namespace
}  // namespace tabulon::vcl
