// Float formatting of the framework: a value through a format string of
// digit placeholders and literal text, and the general float text. Neither
// depends on the C library's or Qt's locale; separators come from the
// number settings (the program's are Russian). Pure functions; thread-safe.
#pragma once

#include <QChar>
#include <QString>

#include <charconv>

namespace tabulon::vcl {

struct TNumberSettings {
  QChar decimal_separator;
  QChar thousand_separator;
};

// The program's settings: decimal separator ",", thousands separator the
// no-break space U+00A0.
[[nodiscard]] const TNumberSettings& DefaultNumberSettings();

// `value` as text by `format`:
//   ;        separates sections: positive;negative;zero (an empty or
//            missing section falls back to the first; the negative section
//            prints the magnitude, the first one a leading "-")
//   0        a digit, always printed;  #  a digit, printed when significant
//   .        the decimal point (the settings' separator), left out when no
//            decimal follows;  ,  thousands separators in the integer part
//   E+ E- e+ e-   exponent form ("+" always signs the exponent, "-" only
//            when negative), the zeros after it the exponent's least digits
//   '..' ".."     literal text;  any other character as it is
// An empty format gives the general text. Halves round away from zero on
// the value's 15 significant digits.
[[nodiscard]] QString FormatFloat(const QString& format, double value,
                                  const TNumberSettings& settings = DefaultNumberSettings());

// `value` as std::to_chars writes it in `format` with `precision`, spelt as
// the framework spells numbers: `decimal_separator` for the point, capital
// letters, exponents without "+" or leading zeros ("1.5e+20" -> "1,5E20",
// "1e-07" -> "1E-7", "nan" -> "NAN"). A fixed text longer than 400
// characters gives the general form with 15 digits instead.
[[nodiscard]] QString FloatCharsText(double value, std::chars_format format, int precision, QChar decimal_separator);

// The general text: up to 15 significant digits without trailing zeros,
// the settings' decimal separator, exponent form ("1,5E20", "1E-7") when
// the decimal exponent is below -4 or 15 and above; "INF", "-INF", "NAN".
[[nodiscard]] QString GeneralFloatText(double value, const TNumberSettings& settings = DefaultNumberSettings());

}  // namespace tabulon::vcl
