// Colour helpers, dark-style colours, cell text placement and 3-D frames,
// checked on images.
#include "services/gui/cell_drawing.h"
#include "services/gui/colour_helpers.h"
#include "tests/support/qt/qt_print.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tabulon::services {
namespace {

using namespace vcl;

// Swaps the application palette for the length of a scope. The old palette is copied before the
// new one is set and put back by the destructor, so a test that leaves early through an ASSERT
// does not hand its palette to the next one.
class ScopedPalette {
 public:
  explicit ScopedPalette(const QPalette& p) : old_(QApplication::palette()) { QApplication::setPalette(p); }
  ~ScopedPalette() { QApplication::setPalette(old_); }

 private:
  QPalette old_;
};

// Copies the current palette and changes the Base colour alone. That one colour is enough to turn
// IsDarkStyle: white gives false, (30, 30, 30) gives true.
QPalette WindowPalette(const QColor& base) {
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Base, base);
  return p;
}

TEST(ColourHelpers, UnsetColoursAndCellColours) {
  EXPECT_TRUE(IsColorUnset(clNone));
  EXPECT_FALSE(IsColorUnset(clBlack));
  EXPECT_TRUE(IsColorUnset(clBlack, {.black_is_unset = true}));
  EXPECT_TRUE(IsColorUnset(clWhite, {.white_is_unset = true}));
  TColor font = clBlack, back = clWindow;
  // With white_is_unset on the background, clWhite counts as "no colour": the font takes red while
  // the background stays clWindow.
  ApplyCellColors(font, back, clRed, clWhite, {.background = {.white_is_unset = true}});
  EXPECT_EQ(font, clRed);
  EXPECT_EQ(back, clWindow);
  // Without options clNone is the unset value, so the font keeps the red of the call before and
  // the background becomes yellow.
  ApplyCellColors(font, back, clNone, clYellow);
  EXPECT_EQ(font, clRed);
  EXPECT_EQ(back, clYellow);
  EXPECT_EQ(ColorBoxColor({.selected = clDefault, .default_color = clAqua}), clAqua);
  EXPECT_EQ(ColorBoxColor({.selected = clNone, .default_color = clAqua}), clNone);
  // none_as_default treats clNone like clDefault, so the box shows clAqua; without it, clNone is
  // passed through as chosen.
  EXPECT_EQ(ColorBoxColor({.selected = clNone, .default_color = clAqua}, {.none_as_default = true}), clAqua);
  // Weighted brightness in integers: (29900 + 117400 + 5700) / 1000 = 153.
  EXPECT_EQ(ColorBrightness(RGB(100, 200, 50)), (100 * 299 + 200 * 587 + 50 * 114) / 1000);
}

TEST(ColourHelpers, DarkStyleColours) {
  {
    // The light palette lives in a block of its own, so it is restored before the dark palette
    // below is built and set.
    ScopedPalette light(WindowPalette(Qt::white));
    EXPECT_FALSE(IsDarkStyle());
    EXPECT_EQ(DarkStyleColor(clWhite), RGB(51, 51, 51));
    EXPECT_EQ(DarkStyleColor(clBtnFace), RGB(34, 34, 34));
    EXPECT_EQ(DarkStyleColor(clWindow), RGB(17, 17, 17));
    EXPECT_EQ(DarkStyleColor(clRed), RGB(204, 102, 0));
    EXPECT_EQ(DarkStyleColor(RGB(212, 212, 212)), RGB(212, 212, 212));  // unchanged under a light style
  }
  ScopedPalette dark(WindowPalette(QColor(30, 30, 30)));
  EXPECT_TRUE(IsDarkStyle());
  EXPECT_EQ(DarkStyleColor(clWhite), RGB(51, 51, 51));
  const TColor grey200 = RGB(212, 212, 212);  // luminance 200 of 240
  // Asserted first because the next expectation holds for an input of this luminance.
  ASSERT_EQ(ColorRGBToHLS(grey200).luminance, 200);
  EXPECT_EQ(ColorRGBToHLS(DarkStyleColor(grey200)).luminance, 144);
  // The dark grey is lifted to 96, while the middle grey here and the light grey above both end at
  // 144.
  EXPECT_EQ(ColorRGBToHLS(AdjustLuminanceForDarkStyle(RGB(30, 30, 30))).luminance, 96);
  EXPECT_EQ(ColorRGBToHLS(AdjustLuminanceForDarkStyle(RGB(128, 128, 128))).luminance, 144);
}

// Rows of the image that hold dark (text) pixels inside `columns`.
std::pair<int, int> InkRows(const QImage& image, int x0, int x1) {
  // Both stay -1 when no dark pixel is found, which is why a test can assert top >= 0 first. One
  // dark pixel settles a row, and x1 itself is not looked at.
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = x0; x < x1; ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return {top, bottom};
}

// Draws black text on a white 300x300 image, so a pixel darker than 128 can be taken for text.
class CellDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = QImage(300, 300, QImage::Format_RGB32);
    image_.fill(Qt::white);
    font_ = QFont(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the line height independent of the screen's resolution.
    font_.setPixelSize(12);
    line_ = QFontMetrics(font_).height();
  }
  void Draw(const QRect& cell, const QString& text, TTextLayout layout) {
    // The painter is local, so painting has ended before the test reads pixels from image_.
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(Qt::black);
    DrawTextInRect(p, cell, text, TAlignment::taLeftJustify, layout);
  }
  QImage image_;
  QFont font_;
  int line_ = 0;
};

TEST_F(CellDrawingTest, WrappedTextAtTheBottomStaysInsideTheCell) {
  const QRect cell(10, 200, 80, 40);
  Draw(cell, QStringLiteral("first second third"), TTextLayout::tlBottom);
  const auto [top, bottom] = InkRows(image_, 0, 300);
  ASSERT_GE(top, 0);
  // Two lines set against the bottom edge start no higher than 240 - 2 * line_, with two pixels of
  // slack.
  EXPECT_GE(top, cell.y() + 40 - 2 * line_ - 2);
  EXPECT_LT(bottom, cell.y() + cell.height());
  EXPECT_GT(bottom - top, line_);  // two lines
}

TEST_F(CellDrawingTest, OneFittingLineIsPlacedByTheLayout) {
  const QRect cell(10, 10, 200, 60);
  Draw(cell, QStringLiteral("Hg"), TTextLayout::tlCenter);
  const auto [top, bottom] = InkRows(image_, 0, 300);
  // The cell covers rows 10 to 69, so its centre is row 39. The slack of 4 is there because the
  // ink of the letters need not be centred in the line's height.
  EXPECT_NEAR((top + bottom) / 2, cell.center().y(), 4);
  // Two pixels are kept free at the left.
  for (int y = 0; y < 300; ++y) EXPECT_GT(qGray(image_.pixel(11, y)), 128) << y;
}

TEST_F(CellDrawingTest, LineBreakInAOneLineCellIsClippedNotWrapped) {
  // Only two pixels higher than one line, so a second line would leave ink below the cell.
  const QRect cell(10, 100, 200, line_ + 2);
  Draw(cell, QStringLiteral("top line\r\nsecond line"), TTextLayout::tlTop);
  const auto [top, bottom] = InkRows(image_, 0, 300);
  EXPECT_GE(top, cell.y());
  EXPECT_LT(bottom, cell.y() + cell.height());
}

TEST_F(CellDrawingTest, TooWideTextInAOneLineCellIsClippedOnOneLine) {
  const QRect cell(10, 100, 40, line_ + 2);
  Draw(cell, QStringLiteral("a rather long single line of text"), TTextLayout::tlCenter);
  const auto [top, bottom] = InkRows(image_, 0, 300);
  EXPECT_GE(top, cell.y());
  EXPECT_LT(bottom, cell.y() + cell.height());
  // The cell covers columns 10 to 49; column 52 lies just outside, where unclipped text would run
  // through.
  for (int y = 0; y < 300; ++y) EXPECT_GT(qGray(image_.pixel(52, y)), 128) << "clipped at the right";
}

TEST(CellDrawing, CalcTextRectWrapsAtTheWidth) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const QRect one = CalcTextRect(font, QStringLiteral("word"), 200, TAlignment::taLeftJustify);
  const QRect many = CalcTextRect(font, QStringLiteral("word word word word word word"), 60, TAlignment::taLeftJustify);
  EXPECT_EQ(one.topLeft(), QPoint(0, 0));
  // The result is as wide as the width passed in, not as the word itself; the height is what
  // follows the text.
  EXPECT_EQ(one.width(), 200);
  EXPECT_EQ(one.height(), QFontMetrics(font).height());
  EXPECT_GE(many.height(), 3 * one.height());
  EXPECT_EQ(AlignmentToTextFormat(TAlignment::taCenter), DT_CENTER);
  EXPECT_EQ(LayoutToTextFormat(TTextLayout::tlBottom), DT_BOTTOM);
}

TEST(Frame3D, OuterRaisedRingOnAllSides) {
  QImage image(12, 12, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  const QPen pen(Qt::green, 3);
  p.setPen(pen);
  // Both outer flags are given, and the pixels below show the raised look winning. The value 15
  // asks for the four sides.
  const QRect inner = Draw3DFrame(p, QRect(1, 1, 10, 10), kFrameOuterRaised | kFrameOuterSunken, 15);
  // Drawing the frame must leave the caller's own pen in place, so an unusual one is set
  // beforehand.
  EXPECT_EQ(p.pen(), pen);
  p.end();
  // A ring one pixel wide takes one pixel from each side: 1 + 1 = 2 for the corner, 10 - 2 = 8 for
  // the size.
  EXPECT_EQ(inner, QRect(2, 2, 8, 8));
  const QRgb light = qRgb(102, 102, 102), dark = qRgb(34, 34, 34), white = qRgb(255, 255, 255);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(image.pixel(1, i), light) << "left " << i;
    // The corners belong to fixed sides: bottom left (1, 10) is light like the left side, while
    // bottom right is dark.
    EXPECT_EQ(image.pixel(i, 10), i == 1 ? light : dark) << "bottom " << i;
  }
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(image.pixel(i, 1), light) << "top " << i;
  // Starts at row 1, so the top right corner (10, 1) is dark and the top line ends at column 9.
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(image.pixel(10, i), dark) << "right " << i;
  for (int y = 2; y <= 9; ++y) {
    for (int x = 2; x <= 9; ++x) EXPECT_EQ(image.pixel(x, y), white) << x << "," << y;
  }
  EXPECT_EQ(image.pixel(0, 0), white);
  EXPECT_EQ(image.pixel(11, 11), white);
}

TEST(Frame3D, SunkenInnerRingOnChosenSides) {
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  const QRect inner = Draw3DFrame(p, QRect(0, 0, 10, 10), kFrameInnerSunken, kSideLeft | kSideBottom);
  p.end();
  // Undrawn sides take no space: the left side moves x to 1 and the width to 9, the bottom side
  // cuts the height to 9, and the top stays at 0.
  EXPECT_EQ(inner, QRect(1, 0, 9, 9));
  EXPECT_EQ(image.pixel(0, 5), qRgb(17, 17, 17));     // sunken: left in the dark colour
  EXPECT_EQ(image.pixel(5, 9), qRgb(136, 136, 136));  // bottom in the light one
  EXPECT_EQ(image.pixel(5, 0), qRgb(255, 255, 255));  // top not drawn
  EXPECT_EQ(image.pixel(9, 5), qRgb(255, 255, 255));  // right not drawn
}

}  // namespace
}  // namespace tabulon::services
