// Conversions between the engine's binary field values (record-buffer
// slots) and the framework's values: dates, times, date-times and SQL time
// stamps to and from TDateTime and calendar parts, 10-byte floats, and BCD
// digits to and from decimal text. Pure functions; thread-safe.
//
// Engine values: date = i32 day number, day 1 being 1 January of year 1
// (proleptic Gregorian); time = i32 milliseconds since midnight; date-time =
// 8-byte float milliseconds (day number x 86,400,000 + milliseconds of the
// day); SQL time stamp = year i16, month, day, hour, minute, second u16,
// fraction u32 (milliseconds), with an offset hour and minute (i16 each) in
// the 20-byte form. TDateTime counts days from 30 December 1899.
#pragma once

#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/rtl/date_time.h"

namespace tabulon::db {

using vcl::TDateTime;

inline constexpr int32_t kEngineDateDelta = 693594;  // engine day number of 30 December 1899
inline constexpr int64_t kMsPerDay = 86400000;

// Unaligned little-endian access to record slots.
template <typename T>
T LoadValue(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void StoreValue(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Calendar date of an engine day number, and back.
CivilDate CivilFromEngineDay(int64_t day_number);
int64_t EngineDayFromCivil(int year, int month, int day);

// An engine date-time split into its day number and milliseconds of the day
// (0 .. 86,399,999), as the engine splits it.
struct EngineDayTime {
  int64_t day_number = 0;
  int32_t ms = 0;
};
EngineDayTime SplitEngineDateTime(double ms_value);

// TDateTime split the framework's way: the date is the whole part, the time
// of day the magnitude of the fraction, rounded to the millisecond.
EngineDayTime SplitDateTime(TDateTime value);
TDateTime CombineDateTime(int64_t day_number, int32_t ms);

TDateTime EngineDateToDateTime(int32_t day_number);
TDateTime EngineTimeToDateTime(int32_t ms);
TDateTime EngineDateTimeToDateTime(double ms_value);
double DateTimeToEngineDateTime(TDateTime value);

// SQL time stamps (16 bytes; the 20-byte form appends the offset).
struct SqlTimeStamp {
  int16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint32_t fraction = 0;  // milliseconds
  int16_t offset_hour = 0;
  int16_t offset_minute = 0;
};
SqlTimeStamp LoadSqlTimeStamp(const uint8_t* slot, bool with_offset);
void StoreSqlTimeStamp(uint8_t* slot, const SqlTimeStamp& value, bool with_offset);
TDateTime SqlTimeStampToDateTime(const SqlTimeStamp& value);
SqlTimeStamp DateTimeToSqlTimeStamp(TDateTime value);
// The civil date and time of a day number and milliseconds; no offset.
SqlTimeStamp SqlTimeStampFromDayTime(const EngineDayTime& value);

// The 10-byte IEEE extended float of engine type 14.
double LoadExtended(const uint8_t* slot);
void StoreExtended(uint8_t* slot, double value);

// BCD: byte 0 the precision, byte 1 the scale (bits 0-5) with the special
// (bit 6) and negative (bit 7) flags, then the digits two per byte, the
// first in the high nibble; `slot_width` bounds the bytes read.
// The value as decimal text with `decimal_separator`, leading zeros of the
// integer part and trailing zeros of the fraction dropped ("0" for zero);
// with `fixed_decimals` >= 0 the fraction is cut or padded to that many
// digits instead. Empty for a special (not-a-number) value.
QString BcdToText(const uint8_t* bcd, int slot_width, QChar decimal_separator, int fixed_decimals = -1);
double BcdToDouble(const uint8_t* bcd, int slot_width);
// Decimal text (optional sign, digits, one "." or "," and digits; blanks
// around it allowed) as a BCD of `precision` and `scale`: 2 + (precision +
// 1) / 2 bytes. Fraction digits beyond the scale are dropped, as the engine
// drops them; nothing when the text is no number or its integer part needs
// more than precision - scale digits.
std::optional<std::vector<uint8_t>> TextToBcd(QStringView text, int precision, int scale);
// The value rounded to `scale` decimals; nothing when it does not fit or is
// not finite.
std::optional<std::vector<uint8_t>> DoubleToBcd(double value, int precision, int scale);

}  // namespace tabulon::db
