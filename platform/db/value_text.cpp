// Value texts: std::to_chars/std::from_chars for numbers and our own digit
// writing for dates, so nothing here reads a locale.
#include "platform/db/value_text.h"

#include <charconv>
#include <cmath>

#include "platform/nls/code_page.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/number_text.h"

namespace tabulon::db {
namespace {

// Turns numbers, dates, times and code-page bytes into text and back in fixed forms. The date and
// time writers build on AppendDigits, which pads with zeros and leaves the sign out of the width:
// 7 at width 2 gives 07, and -7 gives -07. The readers build on ReadNumber and move a shared index
// forward; ParseDateTime compares that index with the end of the text to refuse leftovers. The
// parsers report failure as nullopt.
void AppendDigits(QString& out, int64_t value, int width) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
  // Gathered first and appended at once: dates and times append several.
  char16_t text[64];
  int n = 0;
  if (value < 0) text[n++] = u'-';
  for (auto k = r.ptr - buf; k < width && n < 40; ++k) text[n++] = u'0';
  for (const char* p = buf; p != r.ptr; ++p) text[n++] = static_cast<char16_t>(*p);
  out.append(reinterpret_cast<const QChar*>(text), n);
}

// The month indexes the table unchecked, so it must be 1 to 12. Century years are leap only when
// divisible by 400: February has 28 days in 1900 and 29 in 2000.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads a run of digits (at most `max_digits`) at `i`; -1 when none.
int ReadNumber(QStringView t, qsizetype& i, int max_digits, int* digit_count = nullptr) {
  // The callers ask for at most 4 digits, so the value stays within 9999 and cannot overflow.
  int value = 0;
  int n = 0;
  while (i < t.size() && n < max_digits && t[i] >= u'0' && t[i] <= u'9') {
    value = value * 10 + (t[i].unicode() - u'0');
    ++i;
    ++n;
  }
  if (digit_count) *digit_count = n;
  return n == 0 ? -1 : value;
}

std::optional<int64_t> ReadDate(QStringView t, qsizetype& i) {
  const int day = ReadNumber(t, i, 2);
  if (day < 0 || i >= t.size()) return std::nullopt;
  const QChar sep = t[i];
  if (sep != u'.' && sep != u'/' && sep != u'-') return std::nullopt;
  ++i;
  const int month = ReadNumber(t, i, 2);
  // The second separator must equal the first, so 1.2/2024 is refused.
  if (month < 0 || i >= t.size() || t[i] != sep) return std::nullopt;
  ++i;
  int year_digits = 0;
  int year = ReadNumber(t, i, 4, &year_digits);
  if (year < 0) return std::nullopt;
  // The number of digits decides, not the value: 49 becomes 2049 and 50 becomes 1950, but 0049
  // stays the year 49.
  if (year_digits <= 2) year += year < 50 ? 2000 : 1900;
  // The month is tested before DaysInMonth is called, which relies on it being in range.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return EngineDayFromCivil(year, month, day);
}

// Hour and minute are required, seconds are optional, and a fraction may only follow seconds. The
// result is milliseconds since midnight.
std::optional<int32_t> ReadTime(QStringView t, qsizetype& i) {
  const int hour = ReadNumber(t, i, 2);
  if (hour < 0 || i >= t.size() || t[i] != u':') return std::nullopt;
  ++i;
  const int minute = ReadNumber(t, i, 2);
  if (minute < 0) return std::nullopt;
  int second = 0;
  int msec = 0;
  if (i < t.size() && t[i] == u':') {
    ++i;
    second = ReadNumber(t, i, 2);
    if (second < 0) return std::nullopt;
    if (i < t.size() && t[i] == u'.') {
      ++i;
      int digits = 0;
      msec = ReadNumber(t, i, 3, &digits);
      if (msec < 0) return std::nullopt;
      // Scales a short fraction to milliseconds: .5 becomes 500 and .05 becomes 50.
      for (; digits < 3; ++digits) msec *= 10;
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // For 1:02:03.5 this is ((1*60+2)*60+3)*1000+500 = 3723500.
  return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

}  // namespace

QString FormatInteger(int64_t value) { return QString::number(value); }

QString FormatUnsigned(uint64_t value) { return QString::number(value); }

QString FormatFloat(double value, int significant_digits) {
  return vcl::FloatCharsText(value, std::chars_format::general, significant_digits, kDecimalSeparator);
}

QString FormatFixed(double value, int decimals) {
  return vcl::FloatCharsText(value, std::chars_format::fixed, decimals, kDecimalSeparator);
}

namespace {

// The date and time forms appended to one string, so a date-time text is
// built without intermediate strings.
void AppendDate(QString& out, int64_t engine_day) {
  const CivilDate c = CivilFromEngineDay(engine_day);
  AppendDigits(out, c.day, 2);
  out += u'.';
  AppendDigits(out, c.month, 2);
  out += u'.';
  AppendDigits(out, c.year, 4);
}

void AppendTime(QString& out, int32_t ms) {
  // The hour is not padded, so 3723500 gives 1:02:03; the fraction of a second is dropped.
  AppendDigits(out, ms / 3600000, 1);
  out += u':';
  AppendDigits(out, ms / 60000 % 60, 2);
  out += u':';
  AppendDigits(out, ms / 1000 % 60, 2);
}

}  // namespace

QString FormatDate(int64_t engine_day) {
  QString out;
  out.reserve(10);
  AppendDate(out, engine_day);
  return out;
}

QString FormatTime(int32_t ms) {
  QString out;
  out.reserve(8);
  AppendTime(out, ms);
  return out;
}

QString FormatDateTime(int64_t engine_day, int32_t ms) {
  QString out;
  out.reserve(20);
  AppendDate(out, engine_day);
  // The test uses whole seconds, as the text does: 999 ms leaves just the date, while 1000 ms adds
  // 0:00:01.
  if (ms / 1000 != 0) {
    out += u' ';
    AppendTime(out, ms);
  }
  return out;
}

QString FormatHex(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex().toUpper()); }

QString DecodeAnsi(QByteArrayView bytes, uint32_t code_page) {
  // Plain ASCII is the same in every code page the program uses.
  bool ascii = true;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return QString::fromLatin1(bytes.data(), bytes.size());
  const std::string_view raw(bytes.data(), static_cast<size_t>(bytes.size()));
  // Files from elsewhere may hold UTF-8 in a code-page column: text that is
  // valid UTF-8 is read so, as the engine's key comparison does; any other
  // text is in the code page (the system's, when the dataset says UTF-8).
  if (nls::IsValidUtf8(raw)) {
    code_page = nls::kCodePageUtf8;
  } else if (code_page == nls::kCodePageUtf8) {
    code_page = nls::SystemAnsiCodePage();
  }
  // One decoding buffer per thread: a value costs one allocation, its own.
  thread_local std::u16string text;
  nls::AnsiToUtf16(raw, code_page, &text);
  // fromUtf16 makes its own copy, so the next call on this thread may overwrite the buffer.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Uses the code page exactly as given, with none of the switching between UTF-8 and the system
// page that DecodeAnsi does.
QByteArray EncodeAnsi(const QString& text, uint32_t code_page) {
  const std::string bytes = nls::Utf16ToAnsi(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())),
      code_page);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<int64_t> ParseInteger(QStringView text) { return vcl::TryStrToInt64(text.trimmed().toString()); }

std::optional<double> ParseFloat(QStringView text) {
  QByteArray ascii = text.trimmed().toLatin1();
  if (ascii.isEmpty()) return std::nullopt;
  // from_chars accepts only a point. A comma therefore counts as a decimal separator and never as
  // a thousands mark: 1,234 reads as 1.234.
  ascii.replace(',', '.');
  const char* begin = ascii.constData();
  // from_chars does not accept a leading plus sign.
  if (*begin == '+') ++begin;
  double v = 0;
  const auto r = std::from_chars(begin, ascii.constData() + ascii.size(), v);
  // The end pointer is checked too, because from_chars stops without an error at the first
  // character it cannot use, as in 12abc.
  if (r.ec != std::errc() || r.ptr != ascii.constData() + ascii.size()) return std::nullopt;
  return v;
}

std::optional<EngineDayTime> ParseDateTime(QStringView text, TDateTimeText kind) {
  const QStringView t = text.trimmed();
  qsizetype i = 0;
  EngineDayTime r;
  if (kind == TDateTimeText::TimeOnly) {
    const auto ms = ReadTime(t, i);
    if (!ms || i != t.size()) return std::nullopt;
    r.ms = *ms;
    return r;
  }
  const auto day = ReadDate(t, i);
  if (!day) return std::nullopt;
  r.day_number = *day;
  // The text is trimmed, so a space here means that more follows, and it must be a valid time. For
  // a kind without a time the rest stays unread and the length test below refuses it.
  if (kind == TDateTimeText::DateAndOptionalTime && i < t.size() && t[i] == u' ') {
    while (i < t.size() && t[i] == u' ') ++i;
    const auto ms = ReadTime(t, i);
    if (!ms) return std::nullopt;
    r.ms = *ms;
  }
  if (i != t.size()) return std::nullopt;
  return r;
}

}  // namespace tabulon::db
