// Float formatting by format strings and the general float text. A value
// is first taken to its 15 significant decimal digits (std::to_chars, free
// of the locale); rounding and placement then work on that digit text.
#include "platform/rtl/number_format.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace tabulon::vcl {
namespace {

// A non-negative value as 0.<digits> x 10^point: digits without leading or
// trailing zeros; empty digits stand for zero.
struct Decimal {
  std::string digits;
  int point = 0;
  [[nodiscard]] bool IsZero() const { return digits.empty(); }
};

Decimal ToDecimal(double magnitude) {
  Decimal d;
  if (magnitude == 0) return d;
  char buffer[64];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
  const std::string text(buffer, res.ptr);
  const size_t e = text.find('e');
  for (size_t i = 0; i < e; ++i) {
    if (text[i] != '.') d.digits.push_back(text[i]);
  }
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  d.point = exponent + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds to `decimals` digits after the point, halves away from zero.
void RoundTo(Decimal& d, int decimals) {
  if (d.IsZero()) return;
  const long keep = static_cast<long>(d.point) + decimals;
  if (keep >= static_cast<long>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = static_cast<int>(keep) - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
      d.digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits = '1' + d.digits;
      ++d.point;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

char DigitAt(const Decimal& d, long index) {
  return index >= 0 && index < static_cast<long>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
}

// The sections of a format, split at ";" outside quotes.
std::vector<QString> SplitSections(const QString& format) {
  std::vector<QString> sections(1);
  QChar quote;
  for (const QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u';') {
      sections.emplace_back();
      continue;
    }
    sections.back().append(c);
  }
  return sections;
}

// What the placeholders of one section ask for.
struct SectionShape {
  int int_places = 0;   // placeholders before the point
  int int_zeros = 0;    // least integer digits: placeholders from the first "0"
  int frac_places = 0;  // placeholders after the point
  int frac_zeros = 0;   // least decimals: up to the last "0" after the point
  bool thousands = false;
  bool scientific = false;
  int exp_zeros = 0;
};

bool IsExponentAt(const QString& s, qsizetype i) {
  return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

SectionShape ShapeOf(const QString& s) {
  SectionShape shape;
  bool fraction = false;
  int first_int_zero = -1;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
      const qsizetype end = s.indexOf(c, i + 1);
      i = end < 0 ? s.size() : end;
    } else if (c == u'0' || c == u'#') {
      if (fraction) {
        ++shape.frac_places;
        if (c == u'0') shape.frac_zeros = shape.frac_places;
      } else {
        if (c == u'0' && first_int_zero < 0) first_int_zero = shape.int_places;
        ++shape.int_places;
      }
    } else if (c == u'.') {
      fraction = true;
    } else if (c == u',' && !fraction) {
      shape.thousands = true;
    } else if (IsExponentAt(s, i)) {
      shape.scientific = true;
      i += 2;
      while (i < s.size() && (s[i] == u'0' || s[i] == u'#')) {
        if (s[i] == u'0') ++shape.exp_zeros;
        ++i;
      }
      // Placeholders after the exponent are not digits of the mantissa.
      --i;
      fraction = true;
    }
  }
  if (first_int_zero >= 0) shape.int_zeros = shape.int_places - first_int_zero;
  return shape;
}

struct Rendered {
  QString text;
  bool zero = false;
};

Rendered RenderSection(const QString& s, double magnitude, bool negative, const TNumberSettings& settings) {
  const SectionShape shape = ShapeOf(s);
  Decimal d = ToDecimal(magnitude);
  int exponent = 0;
  int int_digits = shape.int_places;
  if (shape.scientific) {
    int_digits = std::max(1, shape.int_places);
    if (!d.IsZero()) {
      exponent = d.point - int_digits;
      d.point = int_digits;
      RoundTo(d, shape.frac_places);
      if (d.point > int_digits) {
        ++exponent;
        d.point = int_digits;
      }
    }
  } else {
    RoundTo(d, shape.frac_places);
  }
  Rendered out;
  out.zero = d.IsZero();

  // The integer digits, at least int_zeros of them; the fraction trimmed of
  // its trailing zeros down to frac_zeros.
  std::string int_text;
  for (long i = d.point; i < shape.int_zeros; ++i) int_text.push_back('0');
  for (long i = 0; i < d.point; ++i) int_text.push_back(DigitAt(d, i));
  if (shape.scientific && int_text.empty() && shape.int_places > 0) int_text.push_back('0');
  std::string frac_text;
  for (int i = 0; i < shape.frac_places; ++i) frac_text.push_back(DigitAt(d, static_cast<long>(d.point) + i));
  while (static_cast<int>(frac_text.size()) > shape.frac_zeros && frac_text.back() == '0') frac_text.pop_back();

  QString& r = out.text;
  if (negative && !out.zero) r.append(u'-');
  const int n = static_cast<int>(int_text.size());
  auto emit_int_digit = [&](int j) {
    r.append(QChar::fromLatin1(int_text[static_cast<size_t>(j)]));
    const int from_right = n - 1 - j;
    if (shape.thousands && from_right > 0 && from_right % 3 == 0) r.append(settings.thousand_separator);
  };
  bool fraction = false;
  bool int_done = false;
  int int_place = 0;
  int frac_place = 0;
  auto flush_int = [&]() {
    if (int_done) return;
    for (int j = 0; j < n; ++j) emit_int_digit(j);
    int_done = true;
  };
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
      const qsizetype end = s.indexOf(c, i + 1);
      r.append(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1));
      i = end < 0 ? s.size() : end;
    } else if (c == u'0' || c == u'#') {
      if (fraction) {
        if (frac_place < static_cast<int>(frac_text.size())) {
          r.append(QChar::fromLatin1(frac_text[static_cast<size_t>(frac_place)]));
        }
        ++frac_place;
      } else {
        // Digits go right-aligned into the placeholders; the first one
        // takes every digit in excess.
        const int j = n - shape.int_places + int_place;
        if (int_place == 0) {
          for (int k = 0; k <= j && k < n; ++k) emit_int_digit(k);
        } else if (j >= 0) {
          emit_int_digit(j);
        }
        ++int_place;
        if (int_place == shape.int_places) int_done = true;
      }
    } else if (c == u'.') {
      if (!fraction) {
        flush_int();
        if (!frac_text.empty()) r.append(settings.decimal_separator);
        fraction = true;
      }
    } else if (c == u',') {
      // Only switches the thousands separators on.
    } else if (IsExponentAt(s, i)) {
      flush_int();
      fraction = true;
      r.append(c);
      if (exponent < 0) {
        r.append(u'-');
      } else if (s[i + 1] == u'+') {
        r.append(u'+');
      }
      QString digits = QString::number(std::abs(exponent));
      if (digits.size() < shape.exp_zeros) digits.prepend(QString(shape.exp_zeros - digits.size(), u'0'));
      r.append(digits);
      i += 2;
      while (i < s.size() && (s[i] == u'0' || s[i] == u'#')) ++i;
      --i;
    } else {
      r.append(c);
    }
  }
  // A section without placeholders is literal text only.
  return out;
}

}  // namespace

const TNumberSettings& DefaultNumberSettings() {
  static const TNumberSettings settings{u',', QChar(0x00A0)};
  return settings;
}

QString FloatCharsText(double value, std::chars_format format, int precision, QChar decimal_separator) {
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (r.ec != std::errc()) return FloatCharsText(value, std::chars_format::general, 15, decimal_separator);
  // The text never grows: each character maps to at most one, and only the
  // exponent's sign "+" and its leading zeros are left out.
  const char* p = buffer;
  const char* const end = r.ptr;
  QString out(end - p, Qt::Uninitialized);
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  char16_t* const start = o;
  for (; p != end && *p != 'e'; ++p) {
    *o++ = *p == '.' ? decimal_separator.unicode() : static_cast<char16_t>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  }
  if (p != end) {
    *o++ = u'E';
    ++p;
    if (p != end && *p == '-') *o++ = u'-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    while (p + 1 < end && *p == '0') ++p;
    for (; p != end; ++p) *o++ = static_cast<char16_t>(*p);
  }
  out.truncate(o - start);
  return out;
}

QString GeneralFloatText(double value, const TNumberSettings& settings) {
  // A NaN prints "NAN" and a zero "0", whatever their sign bits.
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (value == 0) return QStringLiteral("0");
  return FloatCharsText(value, std::chars_format::general, 15, settings.decimal_separator);
}

QString FormatFloat(const QString& format, double value, const TNumberSettings& settings) {
  if (format.isEmpty() || !std::isfinite(value)) return GeneralFloatText(value, settings);
  const std::vector<QString> sections = SplitSections(format);
  const auto section = [&](size_t i) -> const QString* {
    return i < sections.size() && !sections[i].isEmpty() ? &sections[i] : nullptr;
  };
  const QString* first = section(0);
  const QString* zero = section(2);
  if (first == nullptr) return GeneralFloatText(value, settings);
  if (value == 0 && zero != nullptr) return RenderSection(*zero, 0, false, settings).text;
  Rendered r;
  if (value < 0 && section(1) != nullptr) {
    r = RenderSection(*section(1), -value, false, settings);
  } else {
    r = RenderSection(*first, std::fabs(value), value < 0, settings);
  }
  // A value that rounds to zero takes the zero section.
  if (r.zero && zero != nullptr) return RenderSection(*zero, 0, false, settings).text;
  return r.text;
}

}  // namespace tabulon::vcl
