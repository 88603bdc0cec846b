// Integer text without the C locale, date-time values, canvas text flags
// and the screen cursor.
#include "tests/services/qt_print.h"
#include "platform/vcl/canvas_text.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/number_text.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace tabulon::vcl {
namespace {

// Compares four service areas with fixed expectations. Number and date tests are pure calls. The
// layout tests measure text or draw it into an image and scan for dark rows, so expected heights
// come from the font's own metrics. The cursor test changes application-wide state and ends by
// restoring the default.
TEST(NumberText, ParsesAsTheRunTimeLibraryDoes) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // An empty optional means the text is refused. Leading blanks pass while a trailing one fails.
  // Sixteen hex digits are taken as a bit pattern, so sixteen Fs give -1, whereas decimal text
  // above INT64_MAX is refused.
  const Case cases[] = {
      {"12", 12},           {"  -7", -7},        {"+3", 3},        {"$1F", 31},
      {"0x10", 16},         {"-$10", -16},       {"12 ", {}},      {"1.5", {}},
      {"", {}},             {"-", {}},           {"$", {}},        {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},       {"9223372036854775808", {}},
      {"$FFFFFFFFFFFFFFFF", -1},                 {"$1FFFFFFFFFFFFFFFF", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TryStrToInt64(QString::fromLatin1(c.text)), c.value) << c.text;
  EXPECT_EQ(TryStrToInt("2147483648"), std::nullopt);
  EXPECT_EQ(IntToStr(-1234567), "-1234567");
}

TEST(DateTime, DaysSince1899WithTimeAsFraction) {
  const TDateTime v = EncodeDateTime(2024, 2, 29, 13, 5, 9, 42);
  const DateTimeParts p = DecodeDateTime(v);
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 5);
  EXPECT_EQ(p.second, 9);
  EXPECT_EQ(p.msec, 42);
  EXPECT_EQ(p.day_of_week, 5);  // Thursday
  // Day 2.0 for 1 January 1900 puts day zero at 30 December 1899.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
  // Before the epoch the fraction's magnitude is the time of day.
  const DateTimeParts before = DecodeDateTime(-1.25);
  // The whole part, -1, gives 29 December 1899, and the magnitude 0.25 of 24 hours gives 6.
  EXPECT_EQ(before.day, 29);
  EXPECT_EQ(before.hour, 6);
  // 23:59:59.9996 rounds to the next day, not to a 24th hour.
  const DateTimeParts carry = DecodeDateTime(1.0 - 0.0004 / 86400.0);
  EXPECT_EQ(carry.day, 31);
  EXPECT_EQ(carry.hour, 0);
}

TEST(CanvasText, CalcRectWrapsAtTheWidthAndSingleLineDoesNot) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const int line = QFontMetrics(font).height();
  QRect r(0, 0, 60, 0);
  CalcCanvasText(font, r, QStringLiteral("one two three four five"), DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_EQ(r.width(), 60);
  // A lower bound, because the break points depend on glyph widths.
  EXPECT_GE(r.height(), 3 * line);
  QRect single(0, 0, 60, 0);
  CalcCanvasText(font, single, QStringLiteral("a\r\nb"), DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(single.height(), line);
  QRect lines(0, 0, 60, 0);
  // CR LF counts as one break: two lines, not three.
  CalcCanvasText(font, lines, QStringLiteral("a\r\nb"), DT_CALCRECT);
  EXPECT_EQ(lines.height(), 2 * line);
}

TEST(CanvasText, VerticalPlacementOfSingleLine) {
  QImage image(100, 60, QImage::Format_RGB32);
  for (TextFormat layout : {DT_TOP, DT_VCENTER, DT_BOTTOM}) {
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::black);
    QRect r(0, 0, 100, 60);
    DrawCanvasText(p, r, QStringLiteral("Hg"), DT_SINGLELINE | layout);
    p.end();
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // The threshold skips faint antialiased edge pixels; top stays -1 if nothing dark was
        // drawn.
        if (qGray(image.pixel(x, y)) < 128) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
    }
    ASSERT_GE(top, 0);
    if (layout == DT_TOP) {
      EXPECT_LT(top, 10);
    } else if (layout == DT_VCENTER) {
      // The tolerance covers the uneven ink above and below the middle of the 60-pixel box.
      EXPECT_NEAR((top + bottom) / 2, 30, 6);
    } else {
      EXPECT_GT(bottom, 50);
    }
  }
}

TEST(Cursors, ScreenCursorIsOneOverrideCursor) {
  ASSERT_EQ(ScreenCursor(), crDefault);
  SetScreenCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetScreenCursor(crHandPoint);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  // One reset must clear the override after two settings, which fails if the second had been
  // stacked on the first.
  SetScreenCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tabulon::vcl
