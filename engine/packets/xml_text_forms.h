// The XML text of values that are not strings or bytes: integers, booleans,
// dates, times, date-times, SQL time stamps, floats and BCD values, both
// ways. Written texts are plain ASCII that needs no escaping; read texts are
// taken as they stand in the document. Nothing depends on the process
// locale. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::engine {

// Room a caller gives the Format functions: every text but a BCD's fits in
// kMaxValueText bytes, a BCD's in kMaxBcdText.
inline constexpr size_t kMaxValueText = 48;
inline constexpr size_t kMaxBcdText = 72;

// The fields of an SQL time stamp (16 bytes); the offset (hours, minutes)
// follows it in a time stamp with offset (20 bytes).
struct SqlTimeStampFields {
  int16_t year;
  uint16_t month, day, hour, minute, second;
  uint32_t fraction;  // milliseconds
};

// Day numbers count from 1 = 1 January of year 1 (proleptic Gregorian).
inline constexpr int32_t kLastWritableDay = 3652059;  // 31 December 9999

// Writing. Each returns the end of the text, or null when the value has no
// text (it is then written as blank).
char* FormatInteger(char* out, int64_t value);
char* FormatBoolean(char* out, bool value);
// "%04d%02d%02d"; day 0 is "00000000"; days before year 1 or after year 9999
// have no text.
char* FormatDate(char* out, int32_t days);
// hours ":" minutes ":" milliseconds of the minute (5 digits); a value
// outside one day is midnight.
char* FormatTime(char* out, int32_t milliseconds);
// The date, and "T" and the time when the time is not midnight; no text
// for what is not a finite count of milliseconds within the written dates.
char* FormatDateTime(char* out, double milliseconds);
// `offset` (hours, minutes) is written after a time, for time stamps with
// offset; null for plain SQL time stamps.
char* FormatSqlTimeStamp(char* out, const SqlTimeStampFields& value, const int16_t* offset);
// The shortest text that reads back to the same bits; no text for NaN and
// infinities.
char* FormatDouble(char* out, double value);
char* FormatSingle(char* out, float value);
// `bcd` is a BCD value (precision, sign and scale, digits); no text for a
// special or malformed value.
char* FormatBcd(char* out, const uint8_t* bcd);

// Reading. Each returns false when the text reads as blank.
// Decimal, kept in the low 64 bits (the caller keeps its width's bits).
bool ParseInteger(std::string_view text, uint64_t* value);
bool ParseBoolean(std::string_view text, bool* value);
// `*end` receives the index after the day's digits.
bool ParseDate(std::string_view text, int32_t* days, size_t* end);
bool ParseTime(std::string_view text, int32_t* milliseconds);
bool ParseDateTime(std::string_view text, double* milliseconds);
bool ParseSqlTimeStamp(std::string_view text, SqlTimeStampFields* value, int16_t* offset);
// Correctly rounded to the nearest double or float.
bool ParseDouble(std::string_view text, double* value);
bool ParseSingle(std::string_view text, float* value);
// The integer digits a BCD read from XML text holds at most.
inline constexpr int kXmlBcdIntegerDigits = 16;
// A BCD of precision 32 and scale 16 into 18 bytes. Returns 0, or 9985 when
// the text has more than 16 integer digits; `*blank` is set when the text
// holds no number.
[[nodiscard]] uint32_t ParseBcd(std::string_view text, uint8_t* out, bool* blank);

}  // namespace tabulon::engine
