// Cell colours and dark-style colour replacements.
#include "services/gui/colour_helpers.h"

namespace tabulon::services {

using namespace vcl;

// Resolves stored colour choices into the colours to use and adapts colours to dark styles. The
// style counts as dark by the brightness of clWindow, which is worked out anew on each call, so
// nothing is cached here. DarkStyleColor tries its fixed table first and leaves the rest to the
// luminance rule.
TColor ColorBoxColor(const ColorBoxSelection& box, ColorBoxOptions options) {
  if (box.selected == clDefault || (options.none_as_default && box.selected == clNone)) return box.default_color;
  return box.selected;
}

bool IsColorUnset(TColor color, UnsetColorOptions options) {
  return color == clNone || (options.black_is_unset && color == clBlack) ||
         (options.white_is_unset && color == clWhite);
}

void ApplyCellColors(TColor& font_color, TColor& background, TColor new_font_color, TColor new_background,
                     CellColorOptions options) {
  if (!IsColorUnset(new_font_color, options.font)) font_color = new_font_color;
  if (!IsColorUnset(new_background, options.background)) background = new_background;
}

int ColorBrightness(TColor color) {
  const TColor rgb = ColorToRGB(color);
  // The weights add up to 1000, so the result stays within 0 to 255; pure red gives 76245 / 1000 =
  // 76.
  return (GetRValue(rgb) * 299 + GetGValue(rgb) * 587 + GetBValue(rgb) * 114) / 1000;
}

bool IsDarkStyle() { return ColorBrightness(clWindow) < 128; }

TColor AdjustLuminanceForDarkStyle(TColor color) {
  Hls hls = ColorRGBToHLS(ColorToRGB(color));
  if (IsDarkStyle()) {
    // Luminance 200 becomes 144, 50 becomes 96 and 100 becomes 124. The bounds themselves take the
    // last branch: 72 gives 96 and 168 gives 192.
    if (hls.luminance > 168) hls.luminance = 144;
    else if (hls.luminance < 72) hls.luminance = 96;
    else hls.luminance += 24;
  }
  return ColorHLSToRGB(hls);
}

TColor DarkStyleColor(TColor color) {
  // Colours are compared as passed in, before ColorToRGB, so clWindow and clBtnFace match by their
  // symbolic values.
  switch (color) {
    case clBlack: return RGB(204, 204, 204);
    case clRed: return RGB(204, 102, 0);
    case clGreen: return RGB(102, 204, 102);
    case clYellow: return RGB(255, 204, 102);
    case clGray: return RGB(136, 136, 136);
    case clBlue: return RGB(102, 153, 204);
    case clWhite: return RGB(51, 51, 51);
    case clWindow: return RGB(17, 17, 17);
    case clBtnFace: return RGB(34, 34, 34);
    default: return AdjustLuminanceForDarkStyle(color);
  }
}

}  // namespace tabulon::services
