// The engine's calendar: day numbers of the proleptic Gregorian calendar
// counted from 1 January of year 1, milliseconds of the day, and the SQL
// time stamp records, with the day arithmetic the expression evaluator uses.
#include "engine/text/calendar.h"

#include <cmath>
#include <cstdlib>

namespace tabulon::engine {
namespace {

// Days of each month, common year then leap year; index 0 holds 0.
constexpr int32_t kMonthDays[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// 97 of 400 years are leap years (100 - 4 + 1), hence 400 × 365 + 97 = 146097.
constexpr int32_t kDaysPer400Years = 146097;
constexpr int32_t kDaysPer100Years = 36524;
constexpr int32_t kDaysPer4Years = 1461;

// The day numbers a time stamp's signed 16-bit year can hold: 1 January
// of year 1 up to 31 December 32767.
constexpr int32_t kLastStampDay = 11967900;  // DateToDayNumber(12, 31, 32767)

// A stamp's date part as a day number: 0 for the empty stamp, -1 when the
// month or day is out of range.
int32_t StampDayNumber(const SqlTimeStamp& stamp) {
  // Tested before the range check, so that an all-zero stamp becomes day 0 instead of being
  // rejected for its month 0.
  if (static_cast<int32_t>(stamp.year) + stamp.month + stamp.day <= 0) return 0;
  if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > MonthLength(stamp.year, stamp.month))
    return -1;
  return DateToDayNumber(stamp.month, stamp.day, stamp.year);
}

// The difference of two 16-bit values always fits an int, so the sign is right for any pair.
int CompareUnsigned(uint16_t a, uint16_t b) { return static_cast<int>(a) - static_cast<int>(b); }

}  // namespace

bool IsLeapYear(int32_t year) { return year % 4 == 0 && !(year % 100 == 0 && year % 400 != 0); }

int32_t MonthLength(int32_t year, int32_t month) {
  // Keeps the month inside the 13-entry table row.
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month];
}

int32_t DayOfYear(int32_t month, int32_t day, int32_t year) {
  const int32_t* lengths = kMonthDays[IsLeapYear(year) ? 1 : 0];
  int32_t total = day;
  // The bound of 12 keeps the index inside the table whatever month is passed; the day itself is
  // not checked. 1 March 2024 gives 1 + 31 + 29 = 61.
  for (int32_t m = 1; m < month && m <= 12; ++m) total += lengths[m];
  return total;
}

void MonthDayOfYear(int32_t day_of_year, int32_t year, int32_t* month, int32_t* day) {
  const int32_t* lengths = kMonthDays[IsLeapYear(year) ? 1 : 0];
  int32_t m = 1;
  while (m < 12 && day_of_year > lengths[m]) day_of_year -= lengths[m++];
  *month = m;
  *day = day_of_year;
}

int32_t DateToDayNumber(int32_t month, int32_t day, int32_t year) {
  const int32_t y = year - 1;
  // Days of this year, plus 365 for each full year before it, plus one per leap year among those.
  // 31 December 400 gives 366 + 399 × 365 + 99 + 0 - 3 = 146097, exactly one 400-year cycle.
  return DayOfYear(month, day, year) + y * 365 + y / 4 + y / 400 - y / 100;
}

CalendarDate DayNumberToDate(int32_t day_number) {
  CalendarDate date;
  if (day_number == 0) return date;
  const int32_t a = day_number;
  const int32_t c = a % kDaysPer400Years;
  const int32_t e = c % kDaysPer100Years;
  const int32_t f = e % kDaysPer4Years;
  int32_t g = f % 365;
  // Sums the whole cycles that have passed; a remainder g then means a day within the following
  // year. With g = 0 the day closes a cycle or falls next to its end: day 36524 has e = 0 and c !=
  // 0, so it is day 365 of year 100, while day 1461 has f = 0 and e != 0, so it is day 366 of year
  // 4.
  int32_t year = (a / kDaysPer400Years) * 400 + (c / kDaysPer100Years) * 100 + (e / kDaysPer4Years) * 4 + f / 365;
  if (g != 0) {
    ++year;
  } else {
    // The last day of the year before: 366 only at the end of a leap year.
    g = (f != 0 || (e == 0 && c != 0)) ? 365 : 366;
  }
  date.year = year;
  MonthDayOfYear(g, year, &date.month, &date.day);
  return date;
}

// The seconds travel inside `milliseconds`: 1:02:03.004 is passed as 1, 2, 3004 and gives 62 ×
// 60000 + 3004 = 3,723,004. On failure `time` stays unwritten.
uint32_t TimeToMs(int32_t hour, int32_t minute, int32_t milliseconds, int32_t* time) {
  if (hour < 0 || hour > 23 || minute < 0 || minute >= 60 || milliseconds < 0 || milliseconds >= 60000)
    return kInvalidTime;
  *time = (hour * 60 + minute) * 60000 + milliseconds;
  return 0;
}

TimeParts MsToTime(int32_t time) {
  TimeParts parts;
  if (time < 0 || time >= kMsPerDay) return parts;
  parts.hour = time / 3600000;
  parts.minute = (time - parts.hour * 3600000) / 60000;
  parts.milliseconds = time - parts.hour * 3600000 - parts.minute * 60000;
  return parts;
}

uint32_t CombineDateTime(int32_t days, int64_t milliseconds, double* date_time) {
  if (milliseconds > kMsPerDay) return kTooManyMilliseconds;
  *date_time = static_cast<double>(days) * static_cast<double>(kMsPerDay) + static_cast<double>(milliseconds);
  return 0;
}

void SplitDateTime(double date_time, int32_t* days, int32_t* milliseconds) {
  // Values beyond the day numbers an i32 holds (or NaN) give day 0.
  const double whole_days = std::trunc(date_time / static_cast<double>(kMsPerDay));
  // Written as a negated "less than" because any comparison with NaN is false. The strict limit
  // also leaves room for the step of one day below, and it must come before the cast, which is
  // undefined for values out of range.
  if (!(std::fabs(whole_days) < 2147483647.0)) {
    *days = 0;
    *milliseconds = 0;
    return;
  }
  int32_t d = static_cast<int32_t>(whole_days);
  double ms = std::trunc(date_time - static_cast<double>(d) * static_cast<double>(kMsPerDay));
  // Truncation toward zero leaves a negative remainder before day 0: -1 splits into day 0 and -1
  // ms, which becomes day -1 and 86,399,999 ms.
  if (ms < 0) {
    ms += static_cast<double>(kMsPerDay);
    --d;
  } else if (ms > static_cast<double>(kMsPerDay - 1)) {
    ms -= static_cast<double>(kMsPerDay);
    ++d;
  }
  *days = d;
  *milliseconds = static_cast<int32_t>(ms);
}

bool SqlTimeStampToDateTime(const SqlTimeStamp& stamp, double* date_time) {
  const int32_t days = StampDayNumber(stamp);
  if (days < 0) return false;
  int32_t ms = 0;
  if (stamp.hour != 0 || stamp.minute != 0 || stamp.second != 0 || stamp.fraction != 0) {
    // In 64 bits, since the fraction may be any 32-bit value; the limit is tested before
    // narrowing. Second 58 with fraction 1500 passes as 59,500, but second 60 makes the whole time
    // midnight while the date is kept.
    const int64_t within_minute = static_cast<int64_t>(stamp.second) * 1000 + stamp.fraction;
    if (within_minute >= 60000 || TimeToMs(stamp.hour, stamp.minute, static_cast<int32_t>(within_minute), &ms) != 0)
      ms = 0;
  }
  return CombineDateTime(days, ms, date_time) == 0;
}

bool SqlTimeStampToDateTime(const SqlTimeStampOffset& stamp, double* date_time) {
  return SqlTimeStampToDateTime(stamp.stamp, date_time);
}

SqlTimeStamp DateTimeToSqlTimeStamp(double date_time) {
  int32_t days = 0;
  int32_t ms = 0;
  SplitDateTime(date_time, &days, &ms);
  // Day 0 yields a stamp with a zero date, which SqlTimeStampToDateTime reads back as day 0.
  const CalendarDate date = DayNumberToDate(days);
  const TimeParts time = MsToTime(ms);
  SqlTimeStamp stamp{};
  stamp.year = static_cast<int16_t>(date.year);
  stamp.month = static_cast<uint16_t>(date.month);
  stamp.day = static_cast<uint16_t>(date.day);
  stamp.hour = static_cast<uint16_t>(time.hour);
  stamp.minute = static_cast<uint16_t>(time.minute);
  stamp.second = static_cast<uint16_t>(time.milliseconds / 1000);
  stamp.fraction = static_cast<uint32_t>(time.milliseconds % 1000);
  return stamp;
}

SqlTimeStampOffset DateTimeToSqlTimeStampOffset(double date_time) {
  // Value initialization leaves both offset fields 0.
  SqlTimeStampOffset stamp{};
  stamp.stamp = DateTimeToSqlTimeStamp(date_time);
  return stamp;
}

bool AddDaysToSqlTimeStamp(SqlTimeStamp* stamp, double days) {
  // Through day numbers: no walk over months, however far the days go.
  if (stamp->month < 1 || stamp->month > 12 || stamp->day < 1 || stamp->day > MonthLength(stamp->year, stamp->month))
    return false;
  const double whole = std::trunc(days);
  // Added as doubles, so a huge or NaN day count cannot overflow an integer; the negated range
  // test below rejects both before the cast. The stamp's fields are written only after that. 31
  // January 2024 plus 30.9 days moves by 30, to 1 March.
  const double target = static_cast<double>(DateToDayNumber(stamp->month, stamp->day, stamp->year)) + whole;
  if (!(target >= 1.0 && target <= static_cast<double>(kLastStampDay))) return false;
  const CalendarDate date = DayNumberToDate(static_cast<int32_t>(target));
  stamp->year = static_cast<int16_t>(date.year);
  stamp->month = static_cast<uint16_t>(date.month);
  stamp->day = static_cast<uint16_t>(date.day);
  return true;
}

bool AddDaysToSqlTimeStamp(SqlTimeStampOffset* stamp, double days) {
  return AddDaysToSqlTimeStamp(&stamp->stamp, days);
}

int CompareSqlTimeStamps(const SqlTimeStamp& a, const SqlTimeStamp& b) {
  // A negative year sorts after the positive ones: -1 compares as 65535.
  if (int d = CompareUnsigned(static_cast<uint16_t>(a.year), static_cast<uint16_t>(b.year))) return d;
  if (int d = CompareUnsigned(a.month, b.month)) return d;
  if (int d = CompareUnsigned(a.day, b.day)) return d;
  if (int d = CompareUnsigned(a.hour, b.hour)) return d;
  if (int d = CompareUnsigned(a.minute, b.minute)) return d;
  if (int d = CompareUnsigned(a.second, b.second)) return d;
  // The unsigned subtraction wraps and the cast restores the sign: 5 - 7 becomes -2.
  const auto fraction = static_cast<int32_t>(a.fraction - b.fraction);
  return fraction < 0 ? -1 : (fraction > 0 ? 1 : 0);
}

int CompareSqlTimeStamps(const SqlTimeStampOffset& a, const SqlTimeStampOffset& b) {
  if (int d = CompareSqlTimeStamps(a.stamp, b.stamp)) return d;
  // Offsets only break ties between equal local stamps; they are not applied to the time, so 12:00
  // at +1 and 11:00 at +0 on the same date compare as different.
  if (int d = CompareUnsigned(static_cast<uint16_t>(a.offset_hour), static_cast<uint16_t>(b.offset_hour))) return d;
  return CompareUnsigned(static_cast<uint16_t>(a.offset_minute), static_cast<uint16_t>(b.offset_minute));
}

// Only the space character counts as a blank; a text of spaces alone gives 0.
size_t LengthWithoutTrailingBlanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

size_t LongerWithoutTrailingBlanks(std::string_view a, std::string_view b) {
  const size_t la = LengthWithoutTrailingBlanks(a);
  const size_t lb = LengthWithoutTrailingBlanks(b);
  return la > lb ? la : lb;
}

}  // namespace tabulon::engine
