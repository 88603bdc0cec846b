// The framework's shade functions: a colour made darker or lighter by
// moving its luminance on the 0..240 hue/luminance/saturation scale.
// Pure functions; system colours are resolved through the application's
// palette (GUI thread).
#pragma once

#include "platform/vcl/colors.h"

namespace tabulon::vcl {

// The colour with `luminance` added to its luminance (clamped to 0..240):
// negative values darken, positive ones lighten. Returns an RGB value.
TColor GetShadowColor(TColor color, int luminance = -50);
TColor GetHighLightColor(TColor color, int luminance = 19);

}  // namespace tabulon::vcl
