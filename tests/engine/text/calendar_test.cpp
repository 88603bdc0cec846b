// Tests of the engine's calendar: day numbers and dates both ways, times,
// date-times, SQL time stamps and their day arithmetic and order.
#include "engine/text/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tabulon::engine {
namespace {

// Day 1 is 1 January of year 1, so day 365 is the last day of that year.
struct DayCase {
  int32_t day_number;
  int32_t year, month, day;
};

TEST(CalendarTest, DayNumbersAndDatesConvertBothWays) {
  // The rows sit on both sides of the places where the leap rule changes: 4 years are 1461 days,
  // 100 years 36524, as year 100 has no leap day, and 400 years 146097, as year 400 has one.
  const DayCase cases[] = {
      {1, 1, 1, 1},
      {365, 1, 12, 31},
      {366, 2, 1, 1},
      {1461, 4, 12, 31},
      {1462, 5, 1, 1},
      {36524, 100, 12, 31},
      {36525, 101, 1, 1},
      {146097, 400, 12, 31},
      {146098, 401, 1, 1},
      {730120, 2000, 1, 1},
      {730179, 2000, 2, 29},
      {730180, 2000, 3, 1},
      {693654, 1900, 2, 28},
      {693655, 1900, 3, 1},
      {730485, 2000, 12, 31},
      {3652059, 9999, 12, 31},
      {11967900, 32767, 12, 31},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.day_number);
    const CalendarDate date = DayNumberToDate(c.day_number);
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
    // The arguments are in the order month, day, year, unlike the fields of DayCase.
    EXPECT_EQ(DateToDayNumber(c.month, c.day, c.year), c.day_number);
  }
  // Day 0 is no date and gives zeros for year, month and day.
  const CalendarDate zero = DayNumberToDate(0);
  EXPECT_EQ(zero.year + zero.month + zero.day, 0);
}

TEST(CalendarTest, EveryDayOfFourCenturiesRoundTrips) {
  // Only the first number is computed; from there the test counts on by one per day and never
  // resets. The years 1601 to 2000 are one full cycle of 400 years, and 2001 carries the count
  // over into the next.
  int32_t expected = DateToDayNumber(1, 1, 1601);
  for (int32_t year = 1601; year <= 2001; ++year) {
    for (int32_t month = 1; month <= 12; ++month) {
      for (int32_t day = 1; day <= MonthLength(year, month); ++day, ++expected) {
        // An ASSERT, because one wrong day shifts the count and would make the days after it fail
        // as well.
        ASSERT_EQ(DateToDayNumber(month, day, year), expected);
        const CalendarDate date = DayNumberToDate(expected);
        // Packs the date into one number, 20000229 for 29 February 2000, so a single comparison
        // covers all three parts.
        ASSERT_EQ(date.year * 10000 + date.month * 100 + date.day, year * 10000 + month * 100 + day);
      }
    }
  }
}

TEST(CalendarTest, LeapYears) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2004));
  EXPECT_FALSE(IsLeapYear(2001));
  EXPECT_EQ(MonthLength(2000, 2), 29);
  EXPECT_EQ(MonthLength(1900, 2), 28);
  // A month that does not exist has length 0.
  EXPECT_EQ(MonthLength(2000, 13), 0);
}

TEST(CalendarTest, TimesAndTheirLimits) {
  int32_t time = -1;
  // The third argument holds seconds and milliseconds together, up to 59999: 82800000 + 3540000 +
  // 59999 = 86399999. The calls after it exceed one limit each, by the smallest step.
  EXPECT_EQ(TimeToMs(23, 59, 59999, &time), 0u);
  EXPECT_EQ(time, 86399999);
  EXPECT_EQ(TimeToMs(24, 0, 0, &time), kInvalidTime);
  EXPECT_EQ(TimeToMs(0, 60, 0, &time), kInvalidTime);
  EXPECT_EQ(TimeToMs(0, 0, 60000, &time), kInvalidTime);

  const TimeParts parts = MsToTime(86399999);
  EXPECT_EQ(parts.hour, 23);
  EXPECT_EQ(parts.minute, 59);
  EXPECT_EQ(parts.milliseconds, 59999);
  // One millisecond more is a full day, which is no time of day and splits into zeros.
  const TimeParts beyond = MsToTime(86400000);
  EXPECT_EQ(beyond.hour + beyond.minute + beyond.milliseconds, 0);
}

TEST(CalendarTest, DateTimesCombineAndSplit) {
  double a = 0, b = 0;
  // A full day of milliseconds is accepted and means midnight of the next day, so day 10 with
  // kMsPerDay equals day 11 with 0. One more is refused.
  ASSERT_EQ(CombineDateTime(10, kMsPerDay, &a), 0u);
  ASSERT_EQ(CombineDateTime(11, 0, &b), 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(CombineDateTime(10, kMsPerDay + 1, &a), kTooManyMilliseconds);

  struct SplitCase {
    double value;
    int32_t days, ms;
  };
  // The value counts milliseconds and is rounded down, below zero too: -1 is the last millisecond
  // of day -1, and half a millisecond before day 5 is still 86399999 of day 4. NaN and values out
  // of range give zeros.
  const SplitCase cases[] = {
      {-1.0, -1, 86399999},
      {86400000.0 * 730120 + 3600000, 730120, 3600000},
      {86400000.0 * 5 - 0.5, 4, 86399999},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {1e300, 0, 0},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Starting from 7 shows that the zeros expected for NaN and 1e300 were really written.
    int32_t days = 7, ms = 7;
    SplitDateTime(c.value, &days, &ms);
    EXPECT_EQ(days, c.days);
    EXPECT_EQ(ms, c.ms);
  }
}

// The narrowing casts are wanted: year -1 is stored in 16 bits, which the test of the order relies
// on.
SqlTimeStamp Stamp(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, uint32_t fraction = 0) {
  return SqlTimeStamp{static_cast<int16_t>(y),
                      static_cast<uint16_t>(m),
                      static_cast<uint16_t>(d),
                      static_cast<uint16_t>(hh),
                      static_cast<uint16_t>(mm),
                      static_cast<uint16_t>(ss),
                      fraction};
}

TEST(CalendarTest, TimeStampsToDateTimes) {
  struct Case {
    SqlTimeStamp stamp;
    bool valid;
    double expected;
  };
  const double day2000 = 730120.0 * kMsPerDay;
  // The fraction counts as milliseconds: 1:02:03 with fraction 4 is 3600000 + 120000 + 3000 + 4 =
  // 3723004. An all-zero date is accepted and leaves just the time, while other impossible dates
  // are refused.
  const Case cases[] = {
      {Stamp(2000, 1, 1), true, day2000},
      {Stamp(2000, 1, 1, 1, 2, 3, 4), true, day2000 + 3723004},
      {Stamp(0, 0, 0), true, 0},
      {Stamp(0, 0, 0, 0, 0, 1), true, 1000},
      {Stamp(2000, 1, 1, 25, 0, 0), true, day2000},  // an invalid time counts as midnight
      {Stamp(2001, 2, 29), false, 0},
      {Stamp(2000, 13, 1), false, 0},
      {Stamp(2000, 1, 0), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stamp.year << "-" << c.stamp.month << "-" << c.stamp.day);
    double value = -1;
    EXPECT_EQ(SqlTimeStampToDateTime(c.stamp, &value), c.valid);
    // The output is compared for valid stamps only; nothing is expected of it after a refusal.
    if (c.valid) {
      EXPECT_EQ(value, c.expected);
    }
  }
  const SqlTimeStamp back = DateTimeToSqlTimeStamp(day2000 + 3723004);
  EXPECT_EQ(CompareSqlTimeStamps(back, Stamp(2000, 1, 1, 1, 2, 3, 4)), 0);
}

TEST(CalendarTest, AddingDaysToTimeStamps) {
  struct Case {
    SqlTimeStamp from;
    double days;
    bool valid;
    SqlTimeStamp to;
  };
  // The day count is cut toward zero, so 0.9 and -0.9 both leave the date alone, and the time of
  // day is carried over unchanged. Adding 366 days to the end of 1999 reaches the end of 2000, a
  // leap year. For refused input the expected stamp is the original one.
  const Case cases[] = {
      {Stamp(2001, 1, 31, 5, 6, 7, 8), 1, true, Stamp(2001, 2, 1, 5, 6, 7, 8)},
      {Stamp(2000, 3, 1), -1, true, Stamp(2000, 2, 29)},
      {Stamp(2000, 3, 1), 0.9, true, Stamp(2000, 3, 1)},
      {Stamp(2000, 3, 1), -0.9, true, Stamp(2000, 3, 1)},
      {Stamp(1999, 12, 31), 366, true, Stamp(2000, 12, 31)},
      {Stamp(2000, 1, 1), 1e12, false, Stamp(2000, 1, 1)},
      {Stamp(1, 1, 1), -1, false, Stamp(1, 1, 1)},
      {Stamp(2000, 2, 30), 1, false, Stamp(2000, 2, 30)},
      {Stamp(2000, 1, 1), std::numeric_limits<double>::quiet_NaN(), false, Stamp(2000, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    // Works on a copy because the function changes the stamp in place.
    SqlTimeStamp stamp = c.from;
    EXPECT_EQ(AddDaysToSqlTimeStamp(&stamp, c.days), c.valid);
    EXPECT_EQ(CompareSqlTimeStamps(stamp, c.to), 0);
  }
}

TEST(CalendarTest, TimeStampOrder) {
  EXPECT_LT(CompareSqlTimeStamps(Stamp(2000, 1, 1), Stamp(2000, 1, 2)), 0);
  EXPECT_GT(CompareSqlTimeStamps(Stamp(2000, 1, 1, 0, 0, 0, 2), Stamp(2000, 1, 1, 0, 0, 0, 1)), 0);
  // Years compare as unsigned 16-bit values.
  EXPECT_GT(CompareSqlTimeStamps(Stamp(-1, 1, 1), Stamp(2000, 1, 1)), 0);
  SqlTimeStampOffset a{Stamp(2000, 1, 1), 3, 0};
  SqlTimeStampOffset b{Stamp(2000, 1, 1), 2, 30};
  // With equal stamps the larger offset, 3:00 against 2:30, sorts later. Subtracting the offsets
  // to compare a common time would reverse this.
  EXPECT_GT(CompareSqlTimeStamps(a, b), 0);
}

TEST(CalendarTest, TrailingBlanks) {
  EXPECT_EQ(LengthWithoutTrailingBlanks("ab  "), 2u);
  EXPECT_EQ(LengthWithoutTrailingBlanks("   "), 0u);
  // Both texts are measured without their trailing blanks, giving 2 and 3, and the larger length
  // is returned.
  EXPECT_EQ(LongerWithoutTrailingBlanks("ab ", "abc  "), 3u);
}

}  // namespace
}  // namespace tabulon::engine
