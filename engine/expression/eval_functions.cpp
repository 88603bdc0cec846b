// Scalar functions: upper and lower (whole characters, UTF-8 included),
// the trims, substring (from past the end: empty), the calendar parts of
// dates, times and date-times, Date and Time, and the clock's getdate,
// getsqldate and getsqldateoffset.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/expression/date_values.h"
#include "engine/expression/number_values.h"
#include "engine/expression/ops.h"
#include "engine/expression/string_values.h"
#include "engine/text/calendar.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/case_map.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine::expr {
namespace {

// Function nodes keep their argument count in Node::aux.
bool HasSecond(const Node& n) { return n.aux >= 2; }
// Both counts include the first argument: aux 2 means n.right is in use, aux 3 that n.third is as
// well.
bool HasThird(const Node& n) { return n.aux >= 3; }

// UTF-8 text takes the way through UTF-16. Text of any other code page is mapped byte by byte
// through one of the context's two 256-entry tables.
template <bool Upper>
void CaseAnsi(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  const std::string_view text = AnsiText(f, n.left);
  if (c.code_page == nls::kCodePageUtf8) {
    // Through UTF-16, so that characters of several bytes map as a whole.
    nls::AnsiToUtf16(text, c.code_page, &c.wide_a);
    for (char16_t& u : c.wide_a) u = Upper ? nls::UpperCaseUnit(u) : nls::LowerCaseUnit(u);
    // The text is rebuilt in narrow_a, not changed in place, because a mapped character can need a
    // different number of UTF-8 bytes than the one it replaces.
    nls::Utf16ToAnsi(c.wide_a, c.code_page, &c.narrow_a);
    WriteAnsi(Out(n, f), n.width, c.narrow_a, c.code_page);
    return;
  }
  const std::array<uint8_t, 256>& table = Upper ? c.upper : c.lower;
  // Work on a copy: AnsiText gives a read-only view of the operand's text.
  c.narrow_a.assign(text);
  for (size_t i = 0; i < c.narrow_a.size(); ++i) {
    const auto byte = static_cast<uint8_t>(c.narrow_a[i]);
    // A null lead_bytes means that every byte is a character. Otherwise the second byte must be
    // skipped too, because it can have the value of a letter: in code page 932 the pair 0x83 0x61
    // would turn into 0x83 0x41, another character. A lead byte at the very end just ends the
    // loop.
    if (c.lead_bytes != nullptr && (*c.lead_bytes)[byte]) {
      ++i;  // a double-byte character stays as it is
      continue;
    }
    c.narrow_a[i] = static_cast<char>(table[byte]);
  }
  WriteAnsi(Out(n, f), n.width, c.narrow_a, c.code_page);
}

// The view that Utf16Text returns is dropped and wide_a is mapped in place, so this relies on the
// call having filled that buffer.
template <bool Upper>
void CaseUtf16(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  (void)Utf16Text(f, n.left, &c.wide_a);
  for (char16_t& u : c.wide_a) u = Upper ? nls::UpperCaseUnit(u) : nls::LowerCaseUnit(u);
  WriteUtf16(Out(n, f), n.width, c.wide_a);
}

// Strips one single byte value, a blank unless there is a second argument. Only the view shrinks;
// nothing is copied before WriteAnsi. With 'x' as second argument, "xxabx" gives "ab", "abx" or
// "xxab" for both sides, leading only and trailing only.
template <bool Leading, bool Trailing>
void TrimAnsi(const Node& n, Frame& f) {
  std::string_view text = AnsiText(f, n.left);
  char strip = ' ';
  if (HasSecond(n)) {
    const std::string_view chars = AnsiText(f, n.right);
    // Only the first byte of the second argument counts. An empty one strips zero bytes and does
    // not fall back to the blank.
    strip = chars.empty() ? '\0' : chars[0];
  }
  if (Leading)
    while (!text.empty() && text.front() == strip) text.remove_prefix(1);
  if (Trailing)
    while (!text.empty() && text.back() == strip) text.remove_suffix(1);
  WriteAnsi(Out(n, f), n.width, text, f.context->code_page);
}

// The same steps as TrimAnsi on UTF-16 units.
template <bool Leading, bool Trailing>
void TrimUtf16(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  std::u16string_view text = Utf16Text(f, n.left, &c.wide_a);
  char16_t strip = u' ';
  if (HasSecond(n)) {
    // The second argument needs its own buffer, because text may still point into wide_a.
    const std::u16string_view chars = Utf16Text(f, n.right, &c.wide_b);
    strip = chars.empty() ? u'\0' : chars[0];
  }
  if (Leading)
    while (!text.empty() && text.front() == strip) text.remove_prefix(1);
  if (Trailing)
    while (!text.empty() && text.back() == strip) text.remove_suffix(1);
  WriteUtf16(Out(n, f), n.width, text);
}

// The whole part of a numeric operand; false for a value that has none.
bool WholeNumber(const Frame& f, const Operand& o, int64_t* out) {
  // The number goes through floating point, so a fraction is dropped and not refused: 2.9 counts
  // as 2. When the operand cannot be read as a number, out keeps its former value.
  Number v;
  return ReadNumber(o.type, ValueOf(f, o), o.width, &v) && TruncToInt64(AsFloat(v), out);
}

// The characters a substring takes: false for an empty result. A blank
// length makes the result blank.
bool SubstringRange(const Node& n, Frame& f, int64_t* start, int64_t* length) {
  // This only marks the result. The function goes on, and the caller still writes text into the
  // slot.
  if (HasThird(n) && IsBlank(f, n.third)) SetBlank(n, f);
  *length = INT64_MAX;
  // Positions count from 1, so zero and negative starts give an empty result and are not moved up
  // to 1. Without a third argument the length stays INT64_MAX, which means up to the end.
  if (!WholeNumber(f, n.right, start) || *start <= 0) return false;
  if (HasThird(n) && (!WholeNumber(f, n.third, length) || *length <= 0)) return false;
  return true;
}

// Start and length count characters while the view counts bytes, so both are converted with
// AnsiPrefixBytes. In UTF-8, "éab" with start 2 and length 1 skips the two bytes of "é" and gives
// "a".
void SubstringAnsi(const Node& n, Frame& f) {
  const ExpressionContext& c = *f.context;
  std::string_view text = AnsiText(f, n.left);
  int64_t start = 0;
  int64_t length = 0;
  if (!SubstringRange(n, f, &start, &length)) {
    text = {};
  } else {
    const auto skip = static_cast<size_t>(start - 1);
    const size_t begin = AnsiPrefixBytes(text, skip, c.code_page, c.lead_bytes);
    // Starting past the end of the text gives an empty string.
    if (begin >= text.size()) {
      text = {};
    } else {
      text.remove_prefix(begin);
      // The length is measured from the new front, so the prefix has to be removed first.
      text = text.substr(0, AnsiPrefixBytes(text, static_cast<size_t>(length), c.code_page, c.lead_bytes));
    }
  }
  WriteAnsi(Out(n, f), n.width, text, c.code_page);
}

// Counts in UTF-16 units, so no conversion is needed; a surrogate pair counts as two.
void SubstringUtf16(const Node& n, Frame& f) {
  std::u16string_view text = Utf16Text(f, n.left, &f.context->wide_a);
  int64_t start = 0;
  int64_t length = 0;
  // The cast to unsigned is reached only when SubstringRange succeeded, and then start is at least
  // 1. For "abc" start 3 gives "c" and start 4 an empty string.
  if (!SubstringRange(n, f, &start, &length) || static_cast<uint64_t>(start) > text.size()) {
    text = {};
  } else {
    text.remove_prefix(static_cast<size_t>(start - 1));
    // The minimum is taken in 64 bits, so that a length of INT64_MAX is not cut before the
    // comparison.
    text = text.substr(0, std::min<uint64_t>(text.size(), static_cast<uint64_t>(length)));
  }
  WriteUtf16(Out(n, f), n.width, text);
}

// The moment of a date, time or date-time argument; blank when it has none.
bool ArgumentMoment(const Node& n, Frame& f, Moment* m) {
  if (ReadMoment(n.left.type, ValueOf(f, n.left), m)) return true;
  SetBlank(n, f);
  // The whole slot is cleared, so callers can simply return on false without leaving old bytes
  // behind.
  std::memset(Out(n, f), 0, n.width);
  return false;
}

// Part is fixed at compile time, and each part is stored as a double, whole numbers included.
template <Function Part>
void DatePart(const Node& n, Frame& f) {
  Moment m;
  if (!ArgumentMoment(n, f, &m)) return;
  const CalendarDate date = DayNumberToDate(m.days);
  const TimeParts time = MsToTime(m.ms);
  double v = 0;
  switch (Part) {
    case Function::kYear: v = date.year; break;
    case Function::kMonth: v = date.month; break;
    case Function::kDay: v = date.day; break;
    case Function::kHour: v = time.hour; break;
    case Function::kMinute: v = time.minute; break;
    // This is kSecond. The fraction is kept: a milliseconds field of 12345 gives 12.345.
    default: v = time.milliseconds / 1000.0; break;
  }
  Store<double>(Out(n, f), v);
}

// Keeps the day number and drops the time of day; TimeOf does the reverse.
void DateOf(const Node& n, Frame& f) {
  Moment m;
  if (ArgumentMoment(n, f, &m)) Store<int32_t>(Out(n, f), m.days);
}

void TimeOf(const Node& n, Frame& f) {
  Moment m;
  if (ArgumentMoment(n, f, &m)) Store<int32_t>(Out(n, f), m.ms);
}

// The clock's date and time as a stamp (milliseconds dropped); false when
// the clock gives no valid date.
bool ClockStamp(SqlTimeStamp* stamp) {
  const LocalDateTime t = ReadExpressionClock();
  *stamp = SqlTimeStamp{};
  // The order matters: MonthLength is called only with a year and month already found in range.
  // The year's upper limit is what the stamp's 16-bit field can hold.
  if (t.year < 1 || t.year > 32767 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > MonthLength(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
      t.second < 0 || t.second > 59)
    return false;
  stamp->year = static_cast<int16_t>(t.year);
  stamp->month = static_cast<uint16_t>(t.month);
  stamp->day = static_cast<uint16_t>(t.day);
  stamp->hour = static_cast<uint16_t>(t.hour);
  stamp->minute = static_cast<uint16_t>(t.minute);
  stamp->second = static_cast<uint16_t>(t.second);
  return true;
}

void GetDate(const Node& n, Frame& f) {
  SqlTimeStamp stamp;
  double v = 0;
  if (!ClockStamp(&stamp) || !SqlTimeStampToDateTime(stamp, &v)) SetBlank(n, f);
  Store<double>(Out(n, f), v);
}

// On failure ClockStamp leaves the stamp all zero, so the copy below writes defined bytes into the
// blank result. The copy takes the size of the struct, not n.width, so the slot must be at least
// that large.
void GetSqlDate(const Node& n, Frame& f) {
  SqlTimeStamp stamp;
  if (!ClockStamp(&stamp)) SetBlank(n, f);
  std::memcpy(Out(n, f), &stamp, sizeof stamp);
}

// Only the inner stamp is filled from the clock; the other fields keep the zeros of the
// initialiser.
void GetSqlDateOffset(const Node& n, Frame& f) {
  SqlTimeStampOffset stamp{};
  if (!ClockStamp(&stamp.stamp)) SetBlank(n, f);
  std::memcpy(Out(n, f), &stamp, sizeof stamp);
}

// Date of a date and Time of a time: the argument itself.
void Same(const Node& n, Frame& f) { std::memcpy(Out(n, f), ValueOf(f, n.left), n.width); }

}  // namespace

// For text, kFldZString picks the ANSI version and every other type the UTF-16 one. For Date and
// Time the type decides between a plain copy and a conversion; the remaining functions ignore it.
// A function without a case gives nullptr.
OpFn FunctionOp(Function function, int32_t type) {
  const bool ansi = type == kFldZString;
  switch (function) {
    case Function::kUpper: return ansi ? CaseAnsi<true> : CaseUtf16<true>;
    case Function::kLower: return ansi ? CaseAnsi<false> : CaseUtf16<false>;
    case Function::kTrim: return ansi ? TrimAnsi<true, true> : TrimUtf16<true, true>;
    case Function::kTrimLeft: return ansi ? TrimAnsi<true, false> : TrimUtf16<true, false>;
    case Function::kTrimRight: return ansi ? TrimAnsi<false, true> : TrimUtf16<false, true>;
    case Function::kSubstring: return ansi ? SubstringAnsi : SubstringUtf16;
    case Function::kYear: return DatePart<Function::kYear>;
    case Function::kMonth: return DatePart<Function::kMonth>;
    case Function::kDay: return DatePart<Function::kDay>;
    case Function::kHour: return DatePart<Function::kHour>;
    case Function::kMinute: return DatePart<Function::kMinute>;
    case Function::kSecond: return DatePart<Function::kSecond>;
    case Function::kDate: return type == kFldDate ? Same : DateOf;
    case Function::kTime: return type == kFldTime ? Same : TimeOf;
    case Function::kGetDate: return GetDate;
    case Function::kGetSqlDate: return GetSqlDate;
    case Function::kGetSqlDateOffset: return GetSqlDateOffset;
  }
  return nullptr;
}

}  // namespace tabulon::engine::expr
