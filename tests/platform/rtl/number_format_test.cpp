// Float formatting by format strings: sections, digit placeholders,
// separators, exponent form, literal text and rounding; the general text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/number_format.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::vcl {
namespace {

// Runs the float formatter over tables of format, value and expected text, first with the default
// settings, then with explicit separators, and last for the general form that takes no format
// string. The defaults are a decimal comma and a no-break space between thousands; this constant
// spells that space out because it looks like an ordinary one in source text.
const QString kNbsp(QChar(0x00A0));

TEST(NumberFormatTest, FormatsByTheProgramsSettings) {
  // Digits fill the placeholders from the right and surplus ones go before the first: "0-00" with
  // 1234 puts 34 after the dash and 12 before it. The section is settled after rounding, so 0.04
  // under "0.0" becomes zero and takes the third one. With an empty negative section, -2 falls
  // back to the first and keeps its minus.
  const struct {
    const char* format;
    double value;
    QString expected;
  } cases[] = {
      {"0.00", 2.5, QStringLiteral("2,50")},
      {"0.00", 2.125, QStringLiteral("2,13")},  // halves away from zero
      {"0.00", -2.125, QStringLiteral("-2,13")},
      {"0.00", 1.005, QStringLiteral("1,01")},  // on 15 significant digits
      {"0", 0.5, QStringLiteral("1")},
      {"0", -0.4, QStringLiteral("0")},  // no "-0"
      {"#.##", 0.5, QStringLiteral(",5")},
      {"#.##", 3, QStringLiteral("3")},  // no point without decimals
      {"0.0#", 1.5, QStringLiteral("1,5")},
      {"0.0#", 1.256, QStringLiteral("1,26")},
      {"000", 7, QStringLiteral("007")},
      {"#", 0, QString()},
      {"#,##0.00", 1234567.891, QStringLiteral("1") + kNbsp + "234" + kNbsp + "567,89"},
      {"#,##0", 999, QStringLiteral("999")},
      {"#,##0", -1000, QStringLiteral("-1") + kNbsp + "000"},
      {"0.00E+00", 12345, QStringLiteral("1,23E+04")},
      {"0.00E-00", 12345, QStringLiteral("1,23E04")},
      {"0.00e-0", 0.00012345, QStringLiteral("1,23e-4")},
      {"0.0E+0", 9.96, QStringLiteral("1,0E+1")},  // the carry moves the exponent
      {"0.00 'руб.'", 10, QStringLiteral("10,00 руб.")},
      {"\"#\"0", 5, QStringLiteral("#5")},
      {"'$'0", -5, QStringLiteral("-$5")},
      {"0-00", 1234, QStringLiteral("12-34")},
      {"0.00;(0.00)", -3.5, QStringLiteral("(3,50)")},
      {"0.00;(0.00)", 3.5, QStringLiteral("3,50")},
      {"0.00;(0.00);'ноль'", 0, QStringLiteral("ноль")},
      {"0.0;;'ноль'", 0.04, QStringLiteral("ноль")},  // rounds to zero
      {"0.0;;'ноль'", -2, QStringLiteral("-2,0")},    // empty negative section
      {"0;'x;y'", -1, QStringLiteral("x;y")},         // ";" inside quotes
      {"", 1.5, QStringLiteral("1,5")},
      {"0.00", std::numeric_limits<double>::infinity(), QStringLiteral("INF")},
  };
  for (const auto& c : cases) {
    // Names the format in a failure message, since all cases share one assertion.
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), c.expected) << c.value;
  }
}

TEST(NumberFormatTest, SeparatorsComeFromTheSettings) {
  // The decimal separator comes first, then the one for thousands. In a format string "." and ","
  // keep their roles whatever the settings are; these two characters decide just what is printed.
  const TNumberSettings english{u'.', u','};
  EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, english), QStringLiteral("1,234.50"));
  EXPECT_EQ(GeneralFloatText(0.25, english), QStringLiteral("0.25"));
}

TEST(NumberFormatTest, GeneralTextHasFifteenDigitsAndExponentFormAtTheEnds) {
  // 0.1 + 0.2 is slightly more than 0.3 in binary, and rounding to 15 digits removes the excess.
  // 123456789012345 has exactly 15 digits and stays plain, while 1e15 would need 16 and goes to
  // exponent form.
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2,5"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {123456789012345, "123456789012345"},
      {1.5e20, "1,5E20"},
      {1e15, "1E15"},
      {0.0001, "0,0001"},
      {1e-7, "1E-7"},
      {-1.25e-5, "-1,25E-5"},
      {std::nan(""), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralFloatText(c.value), QString::fromLatin1(c.expected)) << c.value;
}

}  // namespace
}  // namespace tabulon::vcl
