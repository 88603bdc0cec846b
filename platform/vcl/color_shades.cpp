// Colour shades by luminance.
#include "platform/vcl/color_shades.h"

#include <algorithm>

namespace tabulon::vcl {
namespace {

// Resolves the colour to plain RGB, since the conversion reads only red, green and blue bytes,
// then shifts the luminance and converts back with hue and saturation unchanged.
TColor AdjustLuminance(TColor color, int luminance) {
  Hls hls = ColorRGBToHLS(ColorToRGB(color));
  hls.luminance = std::clamp(hls.luminance + luminance, 0, 240);
  return ColorHLSToRGB(hls);
}

}  // namespace

TColor GetShadowColor(TColor color, int luminance) { return AdjustLuminance(color, luminance); }

TColor GetHighLightColor(TColor color, int luminance) { return AdjustLuminance(color, luminance); }

}  // namespace tabulon::vcl
