// Colour routines of the data grid and its companions: unset colours, cell
// colours, brightness, and colour replacements for dark visual styles.
// Colours are the framework's 32-bit values (platform/vcl/colors.h). The
// style-dependent routines read the application palette: GUI thread.
#pragma once

#include "platform/vcl/colors.h"

namespace tabulon::services {

// A colour box's selection: the selected colour and the box's default.
struct ColorBoxSelection {
  vcl::TColor selected = vcl::clNone;
  vcl::TColor default_color = vcl::clWindow;
};
struct ColorBoxOptions {
  bool none_as_default = false;
};
// The selected colour; the box's default when the selection is clDefault,
// or clNone with none_as_default.
vcl::TColor ColorBoxColor(const ColorBoxSelection& box, ColorBoxOptions options = {});

struct UnsetColorOptions {
  bool black_is_unset = false;
  bool white_is_unset = false;
};
// True for clNone, for black with black_is_unset, for white with
// white_is_unset.
bool IsColorUnset(vcl::TColor color, UnsetColorOptions options = {});

struct CellColorOptions {
  UnsetColorOptions font{};
  UnsetColorOptions background{};
};
// font_color takes new_font_color and background takes new_background
// unless the new value is unset by the matching options.
void ApplyCellColors(vcl::TColor& font_color, vcl::TColor& background, vcl::TColor new_font_color,
                     vcl::TColor new_background, CellColorOptions options = {});

// (R × 299 + G × 587 + B × 114) / 1000 of the colour's RGB value.
int ColorBrightness(vcl::TColor color);

// True when the style's window colour (clWindow through the application
// palette) has a brightness below 128.
bool IsDarkStyle();

// The colour through hue/luminance/saturation and back; under a dark style
// the luminance becomes 144 above 168, 96 below 72, else 24 more.
vcl::TColor AdjustLuminanceForDarkStyle(vcl::TColor color);

// Fixed replacements for black, red, green, yellow, grey, blue, white,
// clWindow and clBtnFace (whatever the style); any other colour through
// AdjustLuminanceForDarkStyle. Returns an RGB value.
vcl::TColor DarkStyleColor(vcl::TColor color);

}  // namespace tabulon::services
