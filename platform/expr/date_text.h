// Date and time texts of expression literals ('YYYY-MM-DD', 'HH:MM[:SS[.fff]]',
// 'YYYY-MM-DD HH:MM[:SS[.fff]]', and for time stamps with offset a trailing
// '+HH:MM' or '-HH:MM') and the engine's values for them: day numbers (day 1
// = 1 January of year 1, proleptic Gregorian), milliseconds since midnight,
// date-times (day number x 86,400,000 + milliseconds). Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tabulon::expr {

struct DateTimeText {
  int32_t year = 0;  // 1-9999
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;
  int32_t offset_hour = 0;  // -14..14, sign shared with the minutes
  int32_t offset_minute = 0;
};

// Which parts a text must have.
enum class DateTextForm {
  kDate,            // a date only
  kTime,            // a time only
  kDateTime,        // a date, optionally followed by a time
  kDateTimeOffset,  // as kDateTime, optionally followed by an offset
};

// The parts of `text` (surrounding blanks allowed), or nothing when it is
// not of the form or names no real date or time.
[[nodiscard]] std::optional<DateTimeText> ParseDateTimeText(std::string_view text, DateTextForm form);

// Day number of a valid date.
[[nodiscard]] int32_t DayNumber(int32_t year, int32_t month, int32_t day);
[[nodiscard]] int32_t MillisecondsOfDay(const DateTimeText& parts);

}  // namespace tabulon::expr
