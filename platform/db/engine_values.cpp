// Engine value conversions: calendar arithmetic on day numbers (the civil
// date algorithms for the proleptic Gregorian calendar), 10-byte floats
// and BCD digits. No C library locale is involved anywhere.
#include "platform/db/engine_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tabulon::db {
namespace {

// Engine day number of 1 January 1970, the epoch of the civil algorithms.
constexpr int64_t kEngineDay1970 = 719163;

// Rounds down where plain division would round toward zero; b must be positive. FloorDiv(-1, 400)
// is -1, which keeps the remainders of dates before year 0 from going negative.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Digit 0 is the high half of byte 2, right after the two header bytes; digit 3 is the low half of
// byte 3. The caller must keep the index within the precision.
int BcdDigit(const uint8_t* bcd, int index) {
  const uint8_t pair = bcd[2 + index / 2];
  return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

}  // namespace

// Counts in years that begin on 1 March, so the leap day falls at a year's end. Day 1 gives z =
// 306, year of era 0, day of year 306 and month index 10, which is 1 January of year 1.
CivilDate CivilFromEngineDay(int64_t day_number) {
  const int64_t z = day_number - kEngineDay1970 + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days of the 400-year era, so that the division by 365 gives
  // the year even on the last day of a leap year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDate c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the year that began in March, so they belong to the next calendar
  // year.
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
  return c;
}

// The inverse of CivilFromEngineDay, with the same March-based years. 30 December 1899 gives era
// 4, year of era 299 and day of year 304, which adds up to 693594, the value of kEngineDateDelta.
// Month and day are not checked here.
int64_t EngineDayFromCivil(int year, int month, int day) {
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kEngineDay1970;
}

EngineDayTime SplitEngineDateTime(double ms_value) {
  EngineDayTime r;
  // Infinity and NaN give day 0 at midnight, as converting them to an integer would be undefined.
  if (!std::isfinite(ms_value)) return r;
  r.day_number = static_cast<int64_t>(std::trunc(ms_value / static_cast<double>(kMsPerDay)));
  int64_t ms = static_cast<int64_t>(std::trunc(ms_value - static_cast<double>(r.day_number * kMsPerDay)));
  // Truncation leaves a negative remainder for values below zero; borrowing a day brings it into
  // range. -1 ms becomes day -1 with 86,399,999 ms.
  if (ms < 0) {
    ms += kMsPerDay;
    --r.day_number;
  } else if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++r.day_number;
  }
  r.ms = static_cast<int32_t>(ms);
  return r;
}

EngineDayTime SplitDateTime(TDateTime value) {
  EngineDayTime r;
  if (!std::isfinite(value)) return r;
  int64_t days;
  int64_t ms;
  if (value >= 0) {
    // Rounds the whole value before splitting, so a time that rounds up to midnight carries into
    // the next day. 1.25 gives day 1 and 21,600,000 ms.
    const auto total = std::llround(value * static_cast<double>(kMsPerDay));
    days = total / kMsPerDay;
    ms = total % kMsPerDay;
  } else {
    // Before the epoch the time of day counts away from zero.
    days = static_cast<int64_t>(std::trunc(value));
    // The magnitude of the fraction is the time: -1.25 is 6:00 on 29 December 1899, not 18:00 on
    // the day before.
    ms = std::llround(std::fabs(value - static_cast<double>(days)) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
      --days;
      ms -= kMsPerDay;
    }
  }
  r.day_number = days + kEngineDateDelta;
  r.ms = static_cast<int32_t>(ms);
  return r;
}

TDateTime CombineDateTime(int64_t day_number, int32_t ms) {
  const auto days = static_cast<double>(day_number - kEngineDateDelta);
  const double time = ms / static_cast<double>(kMsPerDay);
  // Mirrors SplitDateTime: before the epoch the time is subtracted, so day 693593 at 6:00 gives
  // -1.25.
  return days >= 0 ? days + time : days - time;
}

TDateTime EngineDateToDateTime(int32_t day_number) { return static_cast<double>(day_number - kEngineDateDelta); }

TDateTime EngineTimeToDateTime(int32_t ms) { return ms / static_cast<double>(kMsPerDay); }

TDateTime EngineDateTimeToDateTime(double ms_value) {
  const EngineDayTime s = SplitEngineDateTime(ms_value);
  return CombineDateTime(s.day_number, s.ms);
}

// Goes through the split because a negative TDateTime is not linear in time, so scaling it
// directly would misplace the time of day.
double DateTimeToEngineDateTime(TDateTime value) {
  const EngineDayTime s = SplitDateTime(value);
  return static_cast<double>(s.day_number) * static_cast<double>(kMsPerDay) + s.ms;
}

SqlTimeStamp LoadSqlTimeStamp(const uint8_t* slot, bool with_offset) {
  SqlTimeStamp t;
  t.year = LoadValue<int16_t>(slot);
  t.month = LoadValue<uint16_t>(slot + 2);
  t.day = LoadValue<uint16_t>(slot + 4);
  t.hour = LoadValue<uint16_t>(slot + 6);
  t.minute = LoadValue<uint16_t>(slot + 8);
  t.second = LoadValue<uint16_t>(slot + 10);
  t.fraction = LoadValue<uint32_t>(slot + 12);
  // The 16-byte form ends before these fields, so they are read only on request and otherwise stay
  // 0.
  if (with_offset) {
    t.offset_hour = LoadValue<int16_t>(slot + 16);
    t.offset_minute = LoadValue<int16_t>(slot + 18);
  }
  return t;
}

void StoreSqlTimeStamp(uint8_t* slot, const SqlTimeStamp& t, bool with_offset) {
  StoreValue(slot, t.year);
  StoreValue(slot + 2, t.month);
  StoreValue(slot + 4, t.day);
  StoreValue(slot + 6, t.hour);
  StoreValue(slot + 8, t.minute);
  StoreValue(slot + 10, t.second);
  StoreValue(slot + 12, t.fraction);
  if (with_offset) {
    StoreValue(slot + 16, t.offset_hour);
    StoreValue(slot + 18, t.offset_minute);
  }
}

TDateTime SqlTimeStampToDateTime(const SqlTimeStamp& t) {
  // A zero date becomes day 0 directly, as the calendar arithmetic expects months from 1 to 12.
  const int64_t day = t.year + t.month + t.day <= 0 ? 0 : EngineDayFromCivil(t.year, t.month, t.day);
  int64_t ms = ((static_cast<int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.fraction;
  if (t.hour > 23 || t.minute > 59 || ms >= kMsPerDay) ms = 0;  // an invalid time counts as midnight
  return CombineDateTime(day, static_cast<int32_t>(ms));
}

SqlTimeStamp DateTimeToSqlTimeStamp(TDateTime value) { return SqlTimeStampFromDayTime(SplitDateTime(value)); }

// Expects ms within one day. 45,296,789 ms splits into 12:34:56 and a fraction of 789.
SqlTimeStamp SqlTimeStampFromDayTime(const EngineDayTime& s) {
  const CivilDate c = CivilFromEngineDay(s.day_number);
  SqlTimeStamp t;
  t.year = static_cast<int16_t>(c.year);
  t.month = static_cast<uint16_t>(c.month);
  t.day = static_cast<uint16_t>(c.day);
  t.hour = static_cast<uint16_t>(s.ms / 3600000);
  t.minute = static_cast<uint16_t>(s.ms / 60000 % 60);
  t.second = static_cast<uint16_t>(s.ms / 1000 % 60);
  t.fraction = static_cast<uint32_t>(s.ms % 1000);
  return t;
}

// The engine itself relies on long double being the 80-bit format, so the
// slot's bytes are one.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the 80-bit extended format");

double LoadExtended(const uint8_t* slot) {
  long double v = 0;
  // Only 10 bytes belong to the value; a long double takes more room in memory, so copying its
  // full size would run past the slot. The same holds for the store below.
  std::memcpy(&v, slot, 10);
  return static_cast<double>(v);
}

void StoreExtended(uint8_t* slot, double value) {
  const long double v = value;
  std::memcpy(slot, &v, 10);
}

QString BcdToText(const uint8_t* bcd, int slot_width, QChar decimal_separator, int fixed_decimals) {
  if (slot_width < 2) return {};
  const int precision = bcd[0];
  const int scale = bcd[1] & 0x3F;
  // Besides special values, this turns away headers whose digits would not fit the slot: a
  // precision of 5 needs 3 digit bytes, hence a slot of at least 5.
  if ((bcd[1] & 0x40) != 0 || precision > 64 || scale > precision || (precision + 1) / 2 > slot_width - 2) return {};
  // Built in one string: the sign needs to know first whether any shown
  // digit is nonzero.
  const int int_digits = precision - scale;
  const int wanted = fixed_decimals >= 0 ? fixed_decimals : scale;
  bool nonzero = false;
  // Looks only at digits that will be shown, so -0.004 cut to two decimals reads "0.00" without a
  // minus.
  for (int i = 0; i < int_digits + std::min(wanted, scale) && !nonzero; ++i) nonzero = BcdDigit(bcd, i) != 0;
  int shown = wanted;  // fraction digits written
  if (fixed_decimals < 0)
    while (shown > 0 && BcdDigit(bcd, int_digits + shown - 1) == 0) --shown;
  QString out;
  out.reserve(int_digits + shown + 3);
  if ((bcd[1] & 0x80) != 0 && nonzero) out += u'-';
  bool leading = true;
  for (int i = 0; i < int_digits; ++i) {
    const int d = BcdDigit(bcd, i);
    if (d == 0 && leading) continue;
    out += QChar(u'0' + d);
    leading = false;
  }
  if (leading) out += u'0';
  if (shown > 0) {
    out += decimal_separator;
    // Digits past the scale are written as zeros instead of being read. With precision 6, scale 2
    // and digits 001250 the result is "12.5", or "12.500" with three fixed decimals.
    for (int i = 0; i < shown; ++i) out += QChar(u'0' + (i < scale ? BcdDigit(bcd, int_digits + i) : 0));
  }
  return out;
}

double BcdToDouble(const uint8_t* bcd, int slot_width) {
  // The point is required here, as from_chars accepts no other separator. A special value gives an
  // empty text, which leaves the result at 0.
  const QByteArray text = BcdToText(bcd, slot_width, u'.').toLatin1();
  double v = 0;
  std::from_chars(text.constData(), text.constData() + text.size(), v);
  return v;
}

std::optional<std::vector<uint8_t>> TextToBcd(QStringView text, int precision, int scale) {
  if (precision < 1 || precision > 64 || scale < 0 || scale > precision) return std::nullopt;
  text = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  QString int_part;
  QString frac_part;
  bool seen_separator = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      (seen_separator ? frac_part : int_part) += c;
    } else if ((c == u'.' || c == u',') && !seen_separator) {
      seen_separator = true;
    } else {
      return std::nullopt;
    }
  }
  // A lone sign or separator is no number, but "5." and ".5" are accepted.
  if (int_part.isEmpty() && frac_part.isEmpty()) return std::nullopt;
  while (!int_part.isEmpty() && int_part.front() == u'0') int_part.remove(0, 1);
  // Leading zeros are already gone, so "0012" needs only two integer digits.
  if (int_part.size() > precision - scale) return std::nullopt;
  frac_part.truncate(scale);
  // Pads both sides to exactly `precision` digits. "-12.5" with precision 5 and scale 2 becomes
  // 01250, stored as the bytes 05 82 01 25 00.
  const QString digits = QString(precision - scale - int_part.size(), u'0') + int_part + frac_part +
                         QString(scale - frac_part.size(), u'0');
  std::vector<uint8_t> out(2 + (precision + 1) / 2, 0);
  out[0] = static_cast<uint8_t>(precision);
  bool nonzero = false;
  for (int d = 0; d < precision; ++d) {
    const int v = digits[d].unicode() - u'0';
    nonzero = nonzero || v != 0;
    uint8_t& pair = out[2 + d / 2];
    pair = static_cast<uint8_t>(d % 2 == 0 ? (pair & 0x0F) | (v << 4) : (pair & 0xF0) | v);
  }
  // The sign is set only if some stored digit is nonzero, so "-0.001" at scale 2 becomes a plain
  // zero.
  out[1] = static_cast<uint8_t>(scale | (negative && nonzero ? 0x80 : 0));
  return out;
}

std::optional<std::vector<uint8_t>> DoubleToBcd(double value, int precision, int scale) {
  if (!std::isfinite(value) || scale < 0 || scale > 64) return std::nullopt;
  // Room for the longest result: a sign, 309 integer digits, the point and 64 decimals make 375
  // characters.
  char buf[400];
  // Rounds to `scale` decimals here, because TextToBcd would only cut: 1.239 at scale 2 gives
  // 1.24, not 1.23. It also checks the precision.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, scale);
  if (r.ec != std::errc()) return std::nullopt;
  return TextToBcd(QString::fromLatin1(buf, r.ptr - buf), precision, scale);
}

}  // namespace tabulon::db
