// Value texts of XML packets. Numbers go through std::to_chars and
// std::from_chars, which are locale-free; dates use the civil-calendar
// day numbers of the engine's calendar.
#include "engine/packets/xml_text_forms.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/text/calendar.h"
#include "engine/text/decimal_text.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

// Turns field values into packet text and back, holding no state between calls. The Format
// functions write at `out` without a terminating NUL and return the new end, so a longer form is
// built by passing that pointer on: FormatDateTime runs FormatDate and then FormatTime, which both
// rest on Padded. In the other direction ParseDate and ParseTime try the exact written form first
// and then a lenient scan, and ParseDateTime uses the index ParseDate reports to find the time.
// ParseSqlTimeStamp takes its fields by position instead.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Covers tab, line feed, vertical tab, form feed and carriage return besides the space, whatever
// the locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The common guard of number, date and time texts: a digit must come
// before any letter.
bool DigitBeforeLetter(std::string_view text) {
  // Signs and punctuation are passed over: "-3" and "$5" qualify, "a12" and an empty text do not.
  // Passing says nothing about the digit being where the number reader starts.
  for (char c : text) {
    if (IsDigit(c)) return true;
    if (IsLetter(c)) return false;
  }
  return false;
}

// printf's "%0<width>d": the sign counts toward the width.
char* Padded(char* out, int64_t value, int width) {
  char digits[24];
  const bool negative = value < 0;
  // Negating in unsigned arithmetic gives the lowest int64_t its magnitude of 2^63, where a signed
  // negation would overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const int count = static_cast<int>(end - digits);
  if (negative) *out++ = '-';
  // -5 at width 4 gives "-005" and at width 2 "-5". A value wider than the width is written whole,
  // so the width is a minimum and not a bound on the room used.
  for (int pad = width - count - (negative ? 1 : 0); pad > 0; --pad) *out++ = '0';
  std::memcpy(out, digits, static_cast<size_t>(count));
  return out + count;
}

// A decimal at the start of `text` as the C library's atoi reads it:
// white space, a sign, digits. Saturates far beyond any valid field.
int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  // Digits stop counting once the value has reached 10^12, so it stays below 10^13 and the
  // multiplication cannot overflow; the remaining digits are still passed over.
  for (; i < text.size() && IsDigit(text[i]); ++i)
    if (value < 1'000'000'000'000) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

// The characters [start, start + length) of `text` (as far as it goes).
std::string_view Window(std::string_view text, size_t start, size_t length) {
  // substr throws when the start lies past the end; the empty view makes a field missing from a
  // short text read as 0.
  if (start >= text.size()) return {};
  return text.substr(start, length);
}

// Up to five digits from `start`, right-padded with zeros.
int32_t FiveDigits(std::string_view text, size_t start) {
  int32_t value = 0;
  int count = 0;
  // The padding makes the digits a fraction of a minute counted from tens of seconds: "56" becomes
  // 56000 milliseconds and "05250" becomes 5250. No digit at `start`, or a start past the end,
  // gives 0.
  for (size_t i = start; i < text.size() && count < 5 && IsDigit(text[i]); ++i, ++count)
    value = value * 10 + (text[i] - '0');
  for (; count < 5; ++count) value *= 10;
  return value;
}

}  // namespace

// The longest text, that of the lowest int64_t, has 20 characters, so to_chars cannot run out of
// room and its error code needs no look.
char* FormatInteger(char* out, int64_t value) { return std::to_chars(out, out + kMaxValueText, value).ptr; }

char* FormatBoolean(char* out, bool value) {
  const char* text = value ? "TRUE" : "FALSE";
  const size_t n = value ? 4 : 5;
  std::memcpy(out, text, n);
  return out + n;
}

char* FormatDate(char* out, int32_t days) {
  // Day 0 stands for a date of all zeros, which ValidDate turns back into 0; it is no calendar day
  // and must not reach DayNumberToDate.
  if (days == 0) {
    std::memcpy(out, "00000000", 8);
    return out + 8;
  }
  // A later day would need a five-digit year and break the fixed eight digits that readers index
  // into.
  if (days < 1 || days > kLastWritableDay) return nullptr;
  const CalendarDate date = DayNumberToDate(days);
  out = Padded(out, date.year, 4);
  out = Padded(out, date.month, 2);
  return Padded(out, date.day, 2);
}

char* FormatTime(char* out, int32_t milliseconds) {
  // 45296789 comes out as "12:34:56789": 12 hours, 34 minutes and 56789 milliseconds, seconds and
  // milliseconds sharing the last field.
  const int64_t ms = milliseconds < 0 || milliseconds >= kMsPerDay ? 0 : milliseconds;
  out = Padded(out, ms / 3600000, 2);
  *out++ = ':';
  out = Padded(out, ms / 60000 % 60, 2);
  *out++ = ':';
  return Padded(out, ms % 60000, 5);
}

char* FormatDateTime(char* out, double milliseconds) {
  // Comes before the conversion, because casting NaN or a double beyond the range of int64_t is
  // undefined.
  if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 9.0e17) return nullptr;
  const auto total = static_cast<int64_t>(milliseconds);
  int64_t days = total / kMsPerDay;
  int64_t rest = total % kMsPerDay;
  // Division rounds toward zero, so a negative remainder is moved into the day before. -1 thus
  // becomes the last millisecond of day -1 and is refused below, instead of passing as day 0.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  // Day 0 is let through, and within these limits FormatDate never returns null, so `out` can be
  // passed on.
  if (days < 0 || days > kLastWritableDay) return nullptr;
  out = FormatDate(out, static_cast<int32_t>(days));
  if (rest == 0) return out;
  *out++ = 'T';
  return FormatTime(out, static_cast<int32_t>(rest));
}

// Fields are written as they stand, with no range check; a month of 13 gives "13".
char* FormatSqlTimeStamp(char* out, const SqlTimeStampFields& v, const int16_t* offset) {
  out = Padded(out, v.year, 4);
  out = Padded(out, v.month, 2);
  out = Padded(out, v.day, 2);
  const int64_t ms = static_cast<int64_t>(v.second) * 1000 + v.fraction;
  // A midnight value ends after the date, and its offset is not written either.
  if (v.hour == 0 && v.minute == 0 && ms == 0) return out;
  *out++ = 'T';
  out = Padded(out, v.hour, 2);
  *out++ = ':';
  out = Padded(out, v.minute, 2);
  *out++ = ':';
  out = Padded(out, ms, 5);
  if (offset != nullptr) {
    // The hours keep their own sign after the marker: -5 hours is "--5".
    *out++ = offset[0] < 0 ? '-' : '+';
    // An offset of 5 hours and 30 minutes gives "+05:30"; -5 and 0 give "--5:00", since the sign
    // uses up one of the two places.
    out = Padded(out, offset[0], 2);
    *out++ = ':';
    out = Padded(out, offset[1], 2);
  }
  return out;
}

char* FormatDouble(char* out, double value) {
  if (!std::isfinite(value)) return nullptr;
  return std::to_chars(out, out + kMaxValueText, value).ptr;
}

char* FormatSingle(char* out, float value) {
  if (!std::isfinite(value)) return nullptr;
  // The float overload finds the shortest digits for a float: 0.1f gives "0.1", where widening it
  // to double first would write the digits of the nearby double.
  return std::to_chars(out, out + kMaxValueText, value).ptr;
}

// Byte 0 is the precision; byte 1 holds the sign in 0x80, the mark of a special value in 0x40 and
// the scale in the low six bits. Digits follow from byte 2, two to a byte, the high half first.
char* FormatBcd(char* out, const uint8_t* bcd) {
  const int precision = bcd[0];
  const int scale = bcd[1] & 0x3F;
  // The precision bound keeps `digits` from overflowing, and the scale bound keeps the count of
  // integer digits from going negative.
  if ((bcd[1] & 0x40) != 0 || precision > 64 || scale > precision) return nullptr;
  char digits[64];
  for (int i = 0; i < precision; ++i) {
    const uint8_t pair = bcd[2 + i / 2];
    const int digit = i % 2 == 0 ? pair >> 4 : pair & 0x0F;
    // Digits are checked before anything is written, so a refused value leaves `out` untouched.
    if (digit > 9) return nullptr;
    digits[i] = static_cast<char>('0' + digit);
  }
  if ((bcd[1] & 0x80) != 0) *out++ = '-';
  const int integer_digits = precision - scale;
  // Zeros are dropped before the point only. Digits 0150 with scale 2 give "1.50", and digits 05
  // with precision and scale 2 give "0.05", the lone zero coming from the branch below.
  int first = 0;
  while (first < integer_digits && digits[first] == '0') ++first;
  if (first == integer_digits) {
    *out++ = '0';
  } else {
    std::memcpy(out, digits + first, static_cast<size_t>(integer_digits - first));
    out += integer_digits - first;
  }
  if (scale > 0) {
    *out++ = '.';
    std::memcpy(out, digits + integer_digits, static_cast<size_t>(scale));
    out += scale;
  }
  return out;
}

bool ParseInteger(std::string_view text, uint64_t* value) {
  if (!DigitBeforeLetter(text)) return false;
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t v = 0;
  // Overflow wraps modulo 2^64, and a minus sign negates in the same arithmetic, so "-1" sets all
  // 64 bits and is still -1 when cut to a narrower width. A text such as "$5" passes the guard but
  // stops at once and reads as 0.
  for (; i < text.size() && IsDigit(text[i]); ++i) v = v * 10 + static_cast<uint64_t>(text[i] - '0');
  *value = negative ? 0 - v : v;
  return true;
}

bool ParseBoolean(std::string_view text, bool* value) {
  if (text.empty()) return false;
  // The first character decides alone: "true", "T" and "7" are true, while other non-empty texts,
  // "0" and " T" among them, are false rather than blank.
  const char c = text[0];
  *value = c == 'T' || c == 't' || (c >= '1' && c <= '9');
  return true;
}

namespace {

// The written forms, read without the general rules' scanning: eight
// digits of a date; "HH:MM:" and five digits of a time.
bool Digits(std::string_view text, size_t from, size_t count, int* value) {
  // The caller makes sure that `from + count` lies within the text. `*value` is set on success
  // only.
  int v = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (!IsDigit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

bool ValidDate(int year, unsigned month, unsigned day, int32_t* days) {
  // The counterpart of FormatDate's "00000000"; year 0 is otherwise refused.
  if (year == 0 && month == 0 && day == 0) {
    *days = 0;
    return true;
  }
  // The day is held against the length of that month in that year, so "20230229" reads as blank.
  if (year < 1 || day == 0 || day > static_cast<unsigned>(MonthLength(year, static_cast<int32_t>(month)))) return false;
  *days = DateToDayNumber(static_cast<int32_t>(month), static_cast<int32_t>(day), year);
  return true;
}

}  // namespace

bool ParseDate(std::string_view text, int32_t* days, size_t* end) {
  int y, m, d;
  // The length test must come first, as it makes the reads of text[8] and of the eight digits
  // valid. A ninth digit sends the text to the lenient scan.
  if (text.size() >= 8 && (text.size() == 8 || !IsDigit(text[8])) && Digits(text, 0, 4, &y) && Digits(text, 4, 2, &m) &&
      Digits(text, 6, 2, &d)) {
    if (end != nullptr) *end = 8;
    return ValidDate(y, static_cast<unsigned>(m), static_cast<unsigned>(d), days);
  }
  if (!DigitBeforeLetter(text)) return false;
  size_t i = 0;
  // The lenient scan accepts separators between the groups: "2024-01-31" gives 2024, 1 and 31 and
  // leaves `i` at 10, where ParseDateTime looks for the "T".
  auto skip_to_digit = [&] {
    while (i < text.size() && !IsDigit(text[i])) ++i;
  };
  auto take = [&](int most, int* count) {
    int value = 0;
    *count = 0;
    while (i < text.size() && *count < most && IsDigit(text[i])) {
      value = value * 10 + (text[i++] - '0');
      ++*count;
    }
    return value;
  };
  int year_digits, month_digits, day_digits;
  skip_to_digit();
  const int year = take(4, &year_digits);
  skip_to_digit();
  const auto month = static_cast<unsigned>(take(2, &month_digits));
  skip_to_digit();
  const auto day = static_cast<unsigned>(take(2, &day_digits));
  // A year has two or four digits, a month two, a day one or two. "2024-1-31" reads as blank, and
  // a two-digit year is taken literally: "24" is the year 24.
  if (year_digits < 2 || year_digits == 3 || month_digits < 2 || day_digits == 0) return false;
  if (end != nullptr) *end = i;
  return ValidDate(year, month, day, days);
}

bool ParseTime(std::string_view text, int32_t* milliseconds) {
  int h, m, fraction;
  if (text.size() == 11 && text[2] == ':' && text[5] == ':' && Digits(text, 0, 2, &h) && Digits(text, 3, 2, &m) &&
      Digits(text, 6, 5, &fraction)) {
    if (h > 23 || m > 59 || fraction > 59999) return false;
    *milliseconds = h * 3600000 + m * 60000 + fraction;
    return true;
  }
  if (!DigitBeforeLetter(text)) return false;
  // Fields are found by position, 0, 3 and 6, whatever the separators are. "12:34:56" gives 56000
  // milliseconds for its last field, and "12:34" gives 0.
  const int64_t hours = LeadingNumber(text);
  const int64_t minutes = LeadingNumber(Window(text, 3, text.size()));
  const int32_t ms = FiveDigits(text, 6);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || ms > 59999) return false;
  *milliseconds = static_cast<int32_t>(hours * 3600000 + minutes * 60000 + ms);
  return true;
}

bool ParseDateTime(std::string_view text, double* milliseconds) {
  int32_t days = 0;
  size_t end = 0;
  if (!ParseDate(text, &days, &end)) return false;
  int32_t ms = 0;
  // A "T" must stand right after the day; other trailing text is ignored and means midnight. A
  // time that fails to parse makes the whole value blank.
  if (end < text.size() && text[end] == 'T' && !ParseTime(text.substr(end + 1), &ms)) return false;
  *milliseconds = static_cast<double>(days) * static_cast<double>(kMsPerDay) + ms;
  return true;
}

bool ParseSqlTimeStamp(std::string_view text, SqlTimeStampFields* v, int16_t* offset) {
  if (!DigitBeforeLetter(text)) return false;
  *v = SqlTimeStampFields{};
  // Positions follow what FormatSqlTimeStamp writes: the date at 0, "T" at 8, hours at 9, minutes
  // at 12, seconds with milliseconds at 15 and the offset's marker at 20. Ranges are not checked.
  v->year = static_cast<int16_t>(LeadingNumber(Window(text, 0, 4)));
  v->month = static_cast<uint16_t>(LeadingNumber(Window(text, 4, 2)));
  v->day = static_cast<uint16_t>(LeadingNumber(Window(text, 6, 2)));
  if (text.size() > 8 && text[8] == 'T') {
    v->hour = static_cast<uint16_t>(LeadingNumber(Window(text, 9, 2)));
    v->minute = static_cast<uint16_t>(LeadingNumber(Window(text, 12, 2)));
    // "56789" splits into second 56 and fraction 789.
    const int32_t ms = FiveDigits(text, 15);
    v->second = static_cast<uint16_t>(ms / 1000);
    v->fraction = static_cast<uint32_t>(ms % 1000);
  }
  if (offset != nullptr) {
    offset[0] = offset[1] = 0;
    if (text.size() > 20 && (text[20] == '+' || text[20] == '-')) {
      // The sign, then the hours up to ":" (they may carry a sign of their
      // own, as the writer writes negative hours), then the minutes.
      std::string_view rest = text.substr(21);
      const size_t colon = rest.find(':');
      const std::string_view hours_text = rest.substr(0, colon);
      int64_t hours = LeadingNumber(hours_text);
      // A sign written with the hours wins over the marker. "--5:00" and "-05:00" both give -5;
      // applying the marker to the first as well would turn it into 5.
      const bool own_sign = !hours_text.empty() && (hours_text[0] == '-' || hours_text[0] == '+');
      if (!own_sign && text[20] == '-') hours = -hours;
      offset[0] = static_cast<int16_t>(hours);
      if (colon != std::string_view::npos) offset[1] = static_cast<int16_t>(LeadingNumber(rest.substr(colon + 1)));
    }
  }
  return true;
}

namespace {

// White space and a sign before a number, as the format allows; false when
// no digit (or "." and a digit) follows. `*at` is where std::from_chars
// starts (the "-" kept, a "+" passed over).
bool NumberStart(std::string_view text, size_t* at) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  size_t start = i;
  // std::from_chars skips no white space and knows no "+", so the start is set past both. "+-5"
  // fails, because a digit or a point must follow the plus.
  if (i < text.size() && text[i] == '+') start = ++i;
  else if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '.') ++i;
  // Asking for a digit also keeps out "inf" and "nan", which std::from_chars would accept.
  if (i >= text.size() || !IsDigit(text[i])) return false;
  *at = start;
  return true;
}

}  // namespace

bool ParseDouble(std::string_view text, double* value) {
  size_t at = 0;
  if (!NumberStart(text, &at)) return false;
  // Reading stops at the first character that does not belong to the number, so "1.5abc" gives
  // 1.5.
  const auto result = std::from_chars(text.data() + at, text.data() + text.size(), *value);
  // Out of range: infinity or zero, which the slow reader gives.
  if (result.ec != std::errc()) *value = DecimalTextToFloat(text, nullptr);
  return true;
}

bool ParseSingle(std::string_view text, float* value) {
  size_t at = 0;
  if (!NumberStart(text, &at)) return false;
  // Reading straight into a float rounds once; going through a double could round twice and miss
  // the nearest float.
  const auto result = std::from_chars(text.data() + at, text.data() + text.size(), *value);
  if (result.ec != std::errc()) *value = static_cast<float>(DecimalTextToFloat(text, nullptr));
  return true;
}

// `out` receives 18 bytes, two of header and 32 digits in halves. On a blank text or kOutOfRange
// it is left untouched, so the caller looks at both results before using it.
uint32_t ParseBcd(std::string_view text, uint8_t* out, bool* blank) {
  constexpr int kIntegerDigits = kXmlBcdIntegerDigits;
  constexpr int kDecimals = 16;
  *blank = false;
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  char integer[kIntegerDigits];
  int integer_count = 0;
  char decimals[kDecimals];
  int decimal_count = 0;
  bool any = false, point = false, too_long = false;
  // Reads 64 digits at most, leading zeros included. Decimals after the sixteenth are dropped
  // without rounding.
  for (int digits = 0; i < text.size() && digits < 64; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    any = true;
    ++digits;
    if (point) {
      if (decimal_count < kDecimals) decimals[decimal_count++] = c;
    } else if (integer_count > 0 || c != '0') {
      if (integer_count == kIntegerDigits) too_long = true;
      else integer[integer_count++] = c;
    }
  }
  if (!any) {
    *blank = true;
    return kOk;
  }
  if (too_long) return kOutOfRange;
  // The bytes must be cleared first, because `put` adds its half bytes with OR and unset places
  // have to read as 0.
  std::memset(out, 0, 18);
  out[0] = 32;
  out[1] = static_cast<uint8_t>((negative ? 0x80 : 0) | kDecimals);
  auto put = [out](int index, char c) {
    out[2 + index / 2] |= static_cast<uint8_t>(index % 2 == 0 ? (c - '0') << 4 : c - '0');
  };
  // Integer digits are right-aligned before index 16 and decimals start there. "-12.5" gives 0x90
  // in byte 1, 0x12 in byte 9 and 0x50 in byte 10.
  for (int k = 0; k < integer_count; ++k) put(kIntegerDigits - integer_count + k, integer[k]);
  for (int k = 0; k < decimal_count; ++k) put(kIntegerDigits + k, decimals[k]);
  return kOk;
}

}  // namespace tabulon::engine
