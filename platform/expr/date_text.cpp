// Date and time literal texts and their engine values.
#include "platform/expr/date_text.h"

namespace tabulon::expr {
namespace {

// Reads a date, time or date-time text into its parts, and computes a day number and the
// milliseconds of a day. ParseDateTimeText trims blanks and hands one Scanner to the Read
// functions in turn; each goes on where the last one stopped and checks its own ranges. A failed
// read does not move the cursor back, so the parse gives up instead of trying another form.
bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t MonthLength(int32_t year, int32_t month) {
  static constexpr int32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

// Reads exactly or at most `max_digits` digits (at least `min_digits`).
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Stops after max_digits even when more digits follow; the caller's next Take or the end check
  // then fails on the leftover. Callers ask for at most 4 digits, so v cannot overflow.
  bool Number(int min_digits, int max_digits, int32_t* value) {
    int digits = 0;
    int32_t v = 0;
    while (pos_ < text_.size() && digits < max_digits && text_[pos_] >= '0' && text_[pos_] <= '9') {
      v = v * 10 + (text_[pos_++] - '0');
      ++digits;
    }
    *value = v;
    return digits >= min_digits;
  }
  // Looks ahead without moving the cursor; ReadTime needs the count to scale the fraction.
  int Digits() const {
    size_t p = pos_;
    while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') ++p;
    return static_cast<int>(p - pos_);
  }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool ReadDate(Scanner& s, DateTimeText* out) {
  if (!s.Number(1, 4, &out->year) || !s.Take('-') || !s.Number(1, 2, &out->month) || !s.Take('-') ||
      !s.Number(1, 2, &out->day)) {
    return false;
  }
  // The month range is tested before MonthLength uses the month as an index.
  return out->year >= 1 && out->month >= 1 && out->month <= 12 && out->day >= 1 &&
         out->day <= MonthLength(out->year, out->month);
}

bool ReadTime(Scanner& s, DateTimeText* out) {
  if (!s.Number(1, 2, &out->hour) || !s.Take(':') || !s.Number(2, 2, &out->minute)) return false;
  if (s.Take(':')) {
    if (!s.Number(2, 2, &out->second)) return false;
    if (s.Take('.')) {
      // Milliseconds: one to three digits, read as a fraction of a second.
      const int digits = s.Digits();
      if (digits < 1 || digits > 3) return false;
      int32_t fraction = 0;
      if (!s.Number(digits, digits, &fraction)) return false;
      // Scales by the digits written: ".5" gives 500, ".05" gives 50 and ".005" gives 5.
      for (int i = digits; i < 3; ++i) fraction *= 10;
      out->millisecond = fraction;
    }
  }
  return out->hour <= 23 && out->minute <= 59 && out->second <= 59;
}

bool ReadOffset(Scanner& s, DateTimeText* out) {
  // Kept now because Take moves past the sign.
  const char sign = s.Peek();
  if (!s.Take('+') && !s.Take('-')) return false;
  if (!s.Number(2, 2, &out->offset_hour) || !s.Take(':') || !s.Number(2, 2, &out->offset_minute)) return false;
  if (out->offset_hour > 14 || out->offset_minute > 59) return false;
  if (sign == '-') {
    // Both parts carry the sign: "-05:30" gives -5 and -30, so hour * 60 + minute is -330.
    out->offset_hour = -out->offset_hour;
    out->offset_minute = -out->offset_minute;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<DateTimeText> ParseDateTimeText(std::string_view text, DateTextForm form) {
  Scanner s(Trim(text));
  DateTimeText parts;
  bool ok = false;
  switch (form) {
    case DateTextForm::kDate: ok = ReadDate(s, &parts); break;
    case DateTextForm::kTime: ok = ReadTime(s, &parts); break;
    case DateTextForm::kDateTime:
    case DateTextForm::kDateTimeOffset:
      ok = ReadDate(s, &parts);
      // The time may be left out, but a separator commits to one: "2024-01-31" passes and
      // "2024-01-31T" fails.
      if (ok && (s.Take(' ') || s.Take('T'))) ok = ReadTime(s, &parts);
      // The offset is optional and must follow directly, since ReadOffset skips no blank:
      // "10:00+02:00" is read, "10:00 +02:00" is not.
      if (ok && form == DateTextForm::kDateTimeOffset && !s.AtEnd()) ok = ReadOffset(s, &parts);
      break;
  }
  if (!ok || !s.AtEnd()) return std::nullopt;
  return parts;
}

// Counts 0001-01-01 as day 1 and expects a valid date. For 2000-03-01, the 1999 full years give
// 729635 + 499 - 19 + 4 = 730119 days; January and February add 60 and the day 1, making 730180.
int32_t DayNumber(int32_t year, int32_t month, int32_t day) {
  const int32_t y = year - 1;
  int32_t days = 365 * y + y / 4 - y / 100 + y / 400;
  for (int32_t m = 1; m < month; ++m) days += MonthLength(year, m);
  return days + day;
}

// The offset parts are not applied. The result runs up to 86399999, for 23:59:59.999.
int32_t MillisecondsOfDay(const DateTimeText& parts) {
  return ((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000 + parts.millisecond;
}

}  // namespace tabulon::expr
