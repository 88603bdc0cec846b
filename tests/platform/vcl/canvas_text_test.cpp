// Canvas text flags and the screen cursor.
#include "platform/vcl/canvas_text.h"
#include "platform/vcl/cursors.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// The text tests measure strings into a rectangle, or draw them on an image and look for the dark
// rows. The cursor test steps through the application-wide override cursor and puts it back to the
// default at its end.
TEST(CanvasText, CalcRectWrapsAtTheWidthAndSingleLineDoesNot) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const int line = QFontMetrics(font).height();
  QRect r(0, 0, 60, 0);
  CalcCanvasText(font, r, QStringLiteral("one two three four five"), DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_EQ(r.width(), 60);
  // A lower bound, because where the words break depends on the font's widths.
  EXPECT_GE(r.height(), 3 * line);
  QRect single(0, 0, 60, 0);
  CalcCanvasText(font, single, QStringLiteral("a\r\nb"), DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(single.height(), line);
  QRect lines(0, 0, 60, 0);
  // Without word wrap the CR LF pair still breaks the line, and counts as one break: two lines,
  // not three.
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
    // -1 means no dark pixel yet. Rows are scanned downwards, so top is set once and bottom keeps
    // moving to the last dark row.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
    }
    // Without this, a blank image would leave top at -1 and pass the DT_TOP check.
    ASSERT_GE(top, 0);
    if (layout == DT_TOP) {
      EXPECT_LT(top, 10);
    } else if (layout == DT_VCENTER) {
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
  // Qt stacks override cursors, so this must replace the hourglass. If it were pushed on top, one
  // restore would uncover the hourglass again and the last check would fail.
  SetScreenCursor(crHandPoint);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  SetScreenCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tabulon::vcl
