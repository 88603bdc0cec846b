// Parsing and formatting of the stored dBase value forms.
#include "platform/dbf/dbf_values.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tabulon::dbf {
namespace {

// Converts between the raw bytes of a record's fields and C++ values. The text parsers check the
// characters before converting, and give nullopt for blank or malformed input. The numeric
// formatters build their text in a local buffer, test that it fits and then right-align it, so a
// refused value leaves the output untouched. The level-7 functions go through the big-endian
// helpers and keep all-zero bytes for blank. No state is shared between calls.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// Empty text is refused too, so a blank field that was trimmed to nothing needs no test of its
// own.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Sign, digits and at most one "."; at least one digit.
bool IsNumberText(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Refuses "", "-" and ".", which get through the loop without a digit; "5." and ".5" pass.
  return digit;
}

void RightAlign(const char* text, size_t length, int width, char* out) {
  // Needs length <= width, since the unsigned subtraction would otherwise wrap to a huge pad. Both
  // callers test this first.
  const size_t pad = static_cast<size_t>(width) - length;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, text, length);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; ParseDateText checks that before it calls.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

uint32_t LoadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void StoreBigEndian32(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

constexpr uint64_t kSignBit = uint64_t{1} << 63;

}  // namespace

std::optional<int64_t> ParseIntegerText(std::string_view text) {
  text = Trim(text);
  if (!IsNumberText(text)) return std::nullopt;
  const size_t point = text.find('.');
  if (point != std::string_view::npos) {
    // "12.000" is an integer; "12.5" is not.
    for (size_t i = point + 1; i < text.size(); ++i) {
      if (text[i] != '0') return std::nullopt;
    }
    text = text.substr(0, point);
  }
  // std::from_chars accepts a minus but no plus, so the plus is dropped here. IsNumberText allows
  // one sign at most, so "+-5" does not get this far.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // ".0" and "-.0" have no digit left once the zero fraction is cut, yet they are valid zeros;
  // from_chars would fail on what remains.
  if (text.empty() || text == "-") return 0;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits beyond the int64 range make from_chars report an error, which becomes nullopt instead
  // of a clipped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseNumberText(std::string_view text) {
  text = Trim(text);
  if (!IsNumberText(text)) return std::nullopt;
  // front() is valid because IsNumberText has refused empty text.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool FormatIntegerText(int64_t value, int width, char* out) {
  // The longest int64 text, -9223372036854775808, has 20 characters, so to_chars cannot run out of
  // room.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  const auto length = static_cast<size_t>(result.ptr - text);
  if (width <= 0 || length > static_cast<size_t>(width)) return false;
  RightAlign(text, length, width, out);
  return true;
}

bool FormatNumberText(double value, int width, int decimals, char* out) {
  if (!std::isfinite(value) || width <= 0) return false;
  // The largest double has 309 digits before the point, which leaves room for a sign, the point
  // and 89 decimals. When more is needed, to_chars reports an error and the function returns
  // false.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return false;
  size_t length = static_cast<size_t>(result.ptr - text);
  // A value that rounds to zero keeps no sign.
  if (text[0] == '-' && std::string_view(text + 1, length - 1).find_first_not_of("0.") == std::string_view::npos) {
    // With 2 decimals, -0.004 becomes "-0.00" and then "0.00". The ranges overlap, hence memmove,
    // and the width test below sees the shorter length, so the result fits a width of 4.
    std::memmove(text, text + 1, --length);
  }
  if (length > static_cast<size_t>(width)) return false;
  RightAlign(text, length, width, out);
  return true;
}

std::optional<CalendarDate> ParseDateText(std::string_view text) {
  if (text.size() != 8 || !AllDigits(text)) return std::nullopt;
  auto number = [&](size_t at, size_t count) {
    int v = 0;
    for (size_t i = at; i < at + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const CalendarDate date{number(0, 4), number(4, 2), number(6, 2)};
  // The month is tested before DaysInMonth uses it as an index. Year 0 is refused, so "00000000"
  // gives nullopt; "19000229" fails because 1900 is no leap year, while "20000229" passes.
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

bool FormatDateText(const CalendarDate& date, char* out) {
  if (date.year < 1 || date.year > 9999) return false;
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  // Splitting the year gives four parts of two digits: 1998-03-07 becomes 19, 98, 3 and 7, written
  // as "19980307" with no NUL. The year limit above keeps the first part below 100.
  const int parts[] = {date.year / 100, date.year % 100, date.month, date.day};
  for (const int part : parts) {
    *out++ = static_cast<char>('0' + part / 10);
    *out++ = static_cast<char>('0' + part % 10);
  }
  return true;
}

std::optional<bool> ParseLogical(uint8_t byte) {
  switch (byte) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n': return false;
    default: return std::nullopt;
  }
}

std::optional<uint32_t> ParseMemoBlockText(std::string_view text) {
  text = Trim(text);
  if (!AllDigits(text)) return std::nullopt;
  uint32_t block = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), block);
  // AllDigits has already refused signs, so what can still fail is a number above 4294967295 or
  // block 0, which stands for no memo.
  if (error != std::errc() || end != text.data() + text.size() || block == 0) return std::nullopt;
  return block;
}

void FormatMemoBlockText(std::optional<uint32_t> block, char* out) {
  if (!block) {
    std::memset(out, ' ', 10);
    return;
  }
  (void)FormatIntegerText(*block, 10, out);  // a u32 has at most 10 digits
}

std::optional<int32_t> LoadLevel7Integer(const uint8_t* bytes) {
  const uint32_t stored = LoadBigEndian32(bytes);
  if (stored == 0) return std::nullopt;
  // Flipping the top bit undoes StoreLevel7Integer: 0x80000005 gives 5 and 0x7FFFFFFF gives -1.
  // The number zero is stored as 0x80000000, which keeps it apart from the blank.
  return static_cast<int32_t>(stored ^ 0x80000000u);
}

bool StoreLevel7Integer(int32_t value, uint8_t* bytes) {
  // The minimum would flip to four zero bytes and read back as blank.
  if (value == std::numeric_limits<int32_t>::min()) return false;
  StoreBigEndian32(static_cast<uint32_t>(value) ^ 0x80000000u, bytes);
  return true;
}

std::optional<double> LoadLevel7Double(const uint8_t* bytes) {
  const uint64_t stored = (uint64_t{LoadBigEndian32(bytes)} << 32) | LoadBigEndian32(bytes + 4);
  if (stored == 0) return std::nullopt;
  // A set top bit marks a value that had its sign bit clear, so that bit alone is flipped back;
  // otherwise all bits were inverted.
  const uint64_t bits = (stored & kSignBit) != 0 ? stored ^ kSignBit : ~stored;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void StoreLevel7Double(double value, uint8_t* bytes) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Negative values have all bits inverted because their magnitude bits grow as the value falls;
  // flipping the sign alone would sort -1 before -2. 1.0 (0x3FF0000000000000) is stored as
  // 0xBFF0000000000000, and -1.0 as 0x400FFFFFFFFFFFFF.
  const uint64_t stored = (bits & kSignBit) != 0 ? ~bits : bits ^ kSignBit;
  StoreBigEndian32(static_cast<uint32_t>(stored >> 32), bytes);
  StoreBigEndian32(static_cast<uint32_t>(stored), bytes + 4);
}

}  // namespace tabulon::dbf
