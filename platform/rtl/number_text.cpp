// Integer parsing and printing without the C library's locale-dependent
// functions.
#include "platform/rtl/number_text.h"

#include "platform/rtl/exceptions.h"

#include <charconv>
#include <limits>

namespace tabulon::vcl {

// Parses into an unsigned 64-bit magnitude and applies the sign last, reporting failure as an
// empty optional. The 32-bit parser narrows that result, and StrToInt turns an empty one into an
// exception, so the syntax rules live in one place. Printing goes through std::to_chars into stack
// buffers.
std::optional<int64_t> TryStrToInt64(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, blanks alone, a lone sign and a bare "$" or "0x" all end here.
  if (i >= n) return std::nullopt;
  uint64_t value = 0;
  int digits = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return std::nullopt;
    if (base == 16) {
      // Leading zeros count towards the 16 digits too.
      if (++digits > 16) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(d);
    } else {
      // Up to 2^63 so that the most negative value still fits.
      if (value > (uint64_t{1} << 63) / 10 || value * 10 + static_cast<uint64_t>(d) > (uint64_t{1} << 63)) {
        return std::nullopt;
      }
      value = value * 10 + static_cast<uint64_t>(d);
    }
  }
  // 2^63 passed the loop's limit but fits only with a minus sign.
  if (base == 10 && !negative && value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return std::nullopt;
  }
  const auto bits = static_cast<int64_t>(value);
  // Subtracting unsigned avoids signed overflow: for 2^63 it wraps to the same bits, the least
  // int64_t.
  return negative ? static_cast<int64_t>(0 - value) : bits;
}

std::optional<int32_t> TryStrToInt(const QString& text) {
  const auto v = TryStrToInt64(text);
  // "$FFFFFFFF" is 4294967295 here, not -1, so it is refused.
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*v);
}

int32_t StrToInt(const QString& text) {
  const auto v = TryStrToInt(text);
  if (!v) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return *v;
}

QString IntToStr(int64_t value) {
  // The longest value takes 20 characters with its sign, so ec needs no check.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return QString::fromLatin1(buf, end - buf);
}

QString ShortestFloatText(double value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return QString::fromLatin1(buf, end - buf);
}

}  // namespace tabulon::vcl
