// Colours in the framework's encoding: system colours are negative numbers
// resolved through the palette; the 0..240 hue/luminance/saturation model.
#include "platform/vcl/colors.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// Pins the numbers behind the colour constants, then their conversion through a palette, then a
// round trip through the hue, luminance and saturation model. The three tests share no state.
TEST(Colors, EncodingMatchesSavedFiles) {
  EXPECT_EQ(clRed, 0x0000FF);
  EXPECT_EQ(clBlue, 0xFF0000);
  // -16777201 is 0xFF00000F: the high byte marks a system colour and the low byte is its index,
  // 15. clWindow is index 5 in the same way.
  EXPECT_EQ(clBtnFace, -16777201);  // as a saved form holds it
  EXPECT_EQ(clWindow, -16777211);
  EXPECT_TRUE(IsSystemColor(clHighlight));
  EXPECT_FALSE(IsSystemColor(clNone));
  EXPECT_EQ(clNone, 0x1FFFFFFF);
  EXPECT_EQ(clDefault, 0x20000000);
}

TEST(Colors, SystemColoursResolveThroughThePalette) {
  QPalette palette;
  palette.setColor(QPalette::Base, QColor(1, 2, 3));
  palette.setColor(QPalette::Button, QColor(10, 20, 30));
  palette.setColor(QPalette::Highlight, QColor(200, 100, 50));
  EXPECT_EQ(ColorToRGB(clWindow, palette), RGB(1, 2, 3));
  EXPECT_EQ(ColorToRGB(clBtnFace, palette), RGB(10, 20, 30));
  EXPECT_EQ(ColorToQColor(clHighlight, palette), QColor(200, 100, 50));
  // A plain colour passes through unchanged, whatever the palette holds.
  EXPECT_EQ(ColorToRGB(RGB(9, 8, 7), palette), RGB(9, 8, 7));
  EXPECT_EQ(QColorToColor(QColor(255, 0, 0)), clRed);
}

TEST(Colors, HlsRoundTripOnThe240Scale) {
  struct Case {
    TColor rgb;
    Hls hls;
  };
  // Greys have no hue of their own and report 160, the same as blue, with saturation 0. Luminance
  // is rounded: 212 * 240 / 255 is about 199.5 and gives 200, which must still convert back to
  // 212.
  const Case cases[] = {
      {clBlack, {160, 0, 0}},
      {clWhite, {160, 240, 0}},
      {clRed, {0, 120, 240}},
      {clLime, {80, 120, 240}},
      {clBlue, {160, 120, 240}},
      {RGB(153, 153, 153), {160, 144, 0}},
      {RGB(212, 212, 212), {160, 200, 0}},
  };
  for (const Case& c : cases) {
    const Hls hls = ColorRGBToHLS(c.rgb);
    EXPECT_EQ(hls.hue, c.hls.hue) << std::hex << c.rgb;
    EXPECT_EQ(hls.luminance, c.hls.luminance) << std::hex << c.rgb;
    EXPECT_EQ(hls.saturation, c.hls.saturation) << std::hex << c.rgb;
    EXPECT_EQ(ColorHLSToRGB(hls), c.rgb) << std::hex << c.rgb;
  }
}

}  // namespace
}  // namespace tabulon::vcl
