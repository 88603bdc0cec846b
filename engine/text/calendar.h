// The engine's calendar: its date (i32 day number, day 1 being 1 January
// of year 1, proleptic Gregorian), time (i32 milliseconds since midnight)
// and date-time (float milliseconds: day number x 86,400,000 + time)
// values, their calendar parts, the SQL time stamp records and day
// arithmetic on them. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::engine {

inline constexpr int64_t kMsPerDay = 86400000;
// The codes of an invalid time and of more than a day of milliseconds.
inline constexpr uint32_t kInvalidTime = 10058;
inline constexpr uint32_t kTooManyMilliseconds = 10060;

#pragma pack(push, 1)
// SQL time stamp (16 bytes, field type 24).
struct SqlTimeStamp {
  int16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t fraction;  // milliseconds
};
// SQL time stamp with offset (20 bytes, field type 36).
struct SqlTimeStampOffset {
  SqlTimeStamp stamp;
  int16_t offset_hour;
  int16_t offset_minute;
};
#pragma pack(pop)
static_assert(sizeof(SqlTimeStamp) == 16);
static_assert(sizeof(SqlTimeStampOffset) == 20);

struct CalendarDate {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

struct TimeParts {
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t milliseconds = 0;  // within the minute, 0..59,999
};

// 1 when divisible by 4 and not (by 100 and not by 400).
[[nodiscard]] bool IsLeapYear(int32_t year);
// Days of `month` (1-12) in `year`; 0 for a month outside 1-12.
[[nodiscard]] int32_t MonthLength(int32_t year, int32_t month);
// Day plus the lengths of the months before it in that year.
[[nodiscard]] int32_t DayOfYear(int32_t month, int32_t day, int32_t year);
// The month and day of a day of the year.
void MonthDayOfYear(int32_t day_of_year, int32_t year, int32_t* month, int32_t* day);
[[nodiscard]] int32_t DateToDayNumber(int32_t month, int32_t day, int32_t year);
// Day 0 gives year, month and day 0.
[[nodiscard]] CalendarDate DayNumberToDate(int32_t day_number);
// Milliseconds since midnight, or kInvalidTime for an hour above 23, a
// minute of 60 or more or 60,000 milliseconds or more.
[[nodiscard]] uint32_t TimeToMs(int32_t hour, int32_t minute, int32_t milliseconds, int32_t* time);
// 86,400,000 milliseconds or more give 0, 0, 0.
[[nodiscard]] TimeParts MsToTime(int32_t time);
// kTooManyMilliseconds above 86,400,000 milliseconds (exactly a day counts).
[[nodiscard]] uint32_t CombineDateTime(int32_t days, int64_t milliseconds, double* date_time);
// Whole days toward zero, then the milliseconds of the day brought into
// 0..86,399,999.
void SplitDateTime(double date_time, int32_t* days, int32_t* milliseconds);

// The date-time of a stamp (the offset ignored): day 0 when year + month +
// day <= 0, time 0 when the time is invalid. False when the month is not
// 1-12 or the day not within its month (the value is then blank).
[[nodiscard]] bool SqlTimeStampToDateTime(const SqlTimeStamp& stamp, double* date_time);
[[nodiscard]] bool SqlTimeStampToDateTime(const SqlTimeStampOffset& stamp, double* date_time);
[[nodiscard]] SqlTimeStamp DateTimeToSqlTimeStamp(double date_time);
[[nodiscard]] SqlTimeStampOffset DateTimeToSqlTimeStampOffset(double date_time);
// Moves the date by the days' whole part (toward zero); time and fraction
// stay. False, with `stamp` unchanged, when the stamp's month or day is out
// of range or the result leaves the years a stamp holds.
[[nodiscard]] bool AddDaysToSqlTimeStamp(SqlTimeStamp* stamp, double days);
[[nodiscard]] bool AddDaysToSqlTimeStamp(SqlTimeStampOffset* stamp, double days);
// Negative, 0 or positive: year, month, day, hour, minute, second as
// unsigned 16-bit values, then the fraction (signed 32-bit difference);
// the offset form then offset hour and minute.
[[nodiscard]] int CompareSqlTimeStamps(const SqlTimeStamp& a, const SqlTimeStamp& b);
[[nodiscard]] int CompareSqlTimeStamps(const SqlTimeStampOffset& a, const SqlTimeStampOffset& b);
// The length of a code-page string without its trailing blanks, and the
// larger of two such lengths ("FixedChar" comparisons).
[[nodiscard]] size_t LengthWithoutTrailingBlanks(std::string_view text);
[[nodiscard]] size_t LongerWithoutTrailingBlanks(std::string_view a, std::string_view b);

}  // namespace tabulon::engine
