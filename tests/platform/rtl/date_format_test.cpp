// The date and time formatter on fixed values.
#include "platform/rtl/date_format.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

using vcl::EncodeDateTime;

// Formats known moments through FormatDateTime and FormatDateTimeDef and compares the whole text.
// The table covers the format letters, the later tests the values where the output changes shape:
// midnight, noon, and zero, which yields a caller's default. Expected texts hold Russian names and
// dotted dates, so they depend on the formatter's built-in settings.
TEST(DateFormat, FormatLetters) {
  const vcl::TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  struct Case {
    const char* format;
    const char* expected;
  };
  // One letter drops the padding that a repeated one adds: 45 ms is "45" for z and "045" for zzz.
  // An empty format gives the same text as "c".
  const Case cases[] = {
      {"dd.mm.yyyy hh:nn:ss.zzz", "05.03.2024 14:07:09.045"},
      {"yyyy.mm.dd.hh.nn.ss.zzz", "2024.03.05.14.07.09.045"},
      {"d/m/yy", "5.3.24"},
      {"dd/mm/yyyy", "05.03.2024"},
      {"h:n:s.z", "14:7:9.45"},
      {"hh:mm", "14:07"},        // m right after h is minutes
      {"hh 'и' mm", "14 и 07"},  // also across literal text
      {"mm", "03"},
      {"ddd dddd", "Вт вторник"},
      {"mmm mmmm", "мар Март"},
      {"ddddd", "05.03.2024"},
      {"dddddd", "5 Март 2024 г."},
      {"c", "05.03.2024 14:07:09"},
      {"", "05.03.2024 14:07:09"},
      {"t|tt", "14:07|14:07:09"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h a/p", "2 p"},
      {"\"yyyy\" yyyy 'dd'", "yyyy 2024 dd"},
      {"DD.MM.YYYY", "05.03.2024"},
      {"[x]#", "[x]#"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, v), QString::fromUtf8(c.expected)) << c.format;
}

TEST(DateFormat, MidnightAndTwelveHourEdges) {
  const vcl::TDateTime midnight = EncodeDateTime(2000, 1, 1);
  // A value with no time part makes "c" leave the time out altogether.
  EXPECT_EQ(FormatDateTime("c", midnight), "01.01.2000");
  EXPECT_EQ(FormatDateTime("hh:nn am/pm", midnight), "12:00 am");
  EXPECT_EQ(FormatDateTime("hh:nn a/p", EncodeDateTime(2000, 1, 1, 12)), "12:00 p");
}

TEST(DateFormat, DefaultForZeroAndDateSeparator) {
  EXPECT_EQ(FormatDateTimeDef("dd/mm/yyyy", "-", QChar(0), 0), "-");
  const vcl::TDateTime v = EncodeDateTime(1999, 12, 31);
  EXPECT_EQ(FormatDateTimeDef("dd/mm/yyyy", "-", QChar(0), v), "31.12.1999");
  // A given separator replaces the "/" of the format; QChar(0) above leaves the default dot. Dots
  // written in the format stay dots, as the next line shows.
  EXPECT_EQ(FormatDateTimeDef("dd/mm/yyyy", "-", u'/', v), "31/12/1999");
  EXPECT_EQ(FormatDateTimeDef("dd.mm.yyyy", "-", u'/', v), "31.12.1999");
}

}  // namespace
}  // namespace tabulon::vcl
