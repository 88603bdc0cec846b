// System colours resolved through a Qt palette, and the 0..240 hue,
// luminance and saturation model.
#include "platform/vcl/colors.h"

#include <QGuiApplication>

#include <algorithm>

namespace tabulon::vcl {
namespace {

// Turns encoded colours into plain RGB and converts RGB to and from hue, luminance and saturation
// in integer arithmetic. ColorToRGB sends system colours through this palette table, and both
// ColorToQColor forms rely on it; the overloads without a palette use the application's.
// ColorHLSToRGB takes what ColorRGBToHLS returns, though rounding can shift a channel slightly. An
// index without a case here, such as 25, gets the window colour.
QColor SystemColorFromPalette(int index, const QPalette& p) {
  switch (index) {
    case 0: return p.color(QPalette::Button);  // scroll bar
    case 1: return p.color(QPalette::Dark);    // desktop
    case 2:
    case 27: return p.color(QPalette::Highlight);  // active caption
    case 3:
    case 28: return p.color(QPalette::Inactive, QPalette::Highlight);
    case 4:
    case 30: return p.color(QPalette::Window);          // menu
    case 5: return p.color(QPalette::Base);             // window
    case 6: return p.color(QPalette::Shadow);           // window frame
    case 7: return p.color(QPalette::WindowText);       // menu text
    case 8: return p.color(QPalette::Text);             // window text
    case 9: return p.color(QPalette::HighlightedText);  // caption text
    case 10:
    case 11: return p.color(QPalette::Window);  // borders
    case 12: return p.color(QPalette::Mid);     // MDI workspace
    case 13:
    case 29: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);                    // button face
    case 16: return p.color(QPalette::Dark);                      // button shadow
    case 17: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return p.color(QPalette::ButtonText);
    case 19: return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return p.color(QPalette::Light);     // button highlight
    case 21: return p.color(QPalette::Shadow);    // 3-D dark shadow
    case 22: return p.color(QPalette::Midlight);  // 3-D light
    case 23: return p.color(QPalette::ToolTipText);
    case 24: return p.color(QPalette::ToolTipBase);
    case 26: return p.color(QPalette::Link);  // hot light
    default: return p.color(QPalette::Window);
  }
}

// Without a GUI application object, for instance in a console program, the cast gives null and a
// default-constructed palette is used.
QPalette ApplicationPalette() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
}

}  // namespace

TColor ColorToRGB(TColor color, const QPalette& palette) {
  if (IsSystemColor(color)) return QColorToColor(SystemColorFromPalette(color & 0xFF, palette));
  // Must come before the mask below, which would turn clNone (0x1FFFFFFF) into white.
  if (color == clNone || color == clDefault) return clBlack;
  return color & 0x00FFFFFF;
}

TColor ColorToRGB(TColor color) { return ColorToRGB(color, ApplicationPalette()); }

// The result is opaque: alpha in a palette colour is dropped on the way through TColor, and clNone
// gives black.
QColor ColorToQColor(TColor color, const QPalette& palette) {
  const TColor rgb = ColorToRGB(color, palette);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QColor ColorToQColor(TColor color) { return ColorToQColor(color, ApplicationPalette()); }

TColor QColorToColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// The classic integer model with HLSMAX = RGBMAX scaled to 240 and 255.
namespace {
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// Gives one channel on the 0..240 scale: rising from n1 to n2 over the first sixth of the circle,
// n2 up to the half, falling back by two thirds, then n1. The hue is wrapped only once, so it may
// be at most one turn out of range.
int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3) {
    return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  }
  return n1;
}
}  // namespace

Hls ColorRGBToHLS(TColor rgb) {
  const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int cmax = std::max({r, g, b});
  const int cmin = std::min({r, g, b});
  Hls out{};
  out.luminance = ((cmax + cmin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  // Greys must leave here because diff would be 0 in the divisions below. Past this point both
  // saturation divisors are above 0 too.
  if (cmax == cmin) {
    out.saturation = 0;
    out.hue = kUndefinedHue;
    return out;
  }
  const int diff = cmax - cmin;
  if (out.luminance <= kHlsMax / 2) {
    out.saturation = (diff * kHlsMax + (cmax + cmin) / 2) / (cmax + cmin);
  } else {
    out.saturation = (diff * kHlsMax + (2 * kRgbMax - cmax - cmin) / 2) / (2 * kRgbMax - cmax - cmin);
  }
  const int rdelta = ((cmax - r) * (kHlsMax / 6) + diff / 2) / diff;
  const int gdelta = ((cmax - g) * (kHlsMax / 6) + diff / 2) / diff;
  const int bdelta = ((cmax - b) * (kHlsMax / 6) + diff / 2) / diff;
  // The largest channel picks the sector, and red wins ties. RGB(255, 0, 128) has deltas 40 for
  // green and 20 for blue, so its hue is -20, wrapped to 220 below.
  if (r == cmax) out.hue = bdelta - gdelta;
  else if (g == cmax) out.hue = kHlsMax / 3 + rdelta - bdelta;
  else out.hue = kHlsMax * 2 / 3 + gdelta - rdelta;
  if (out.hue < 0) out.hue += kHlsMax;
  if (out.hue > kHlsMax) out.hue -= kHlsMax;
  return out;
}

TColor ColorHLSToRGB(const Hls& hls) {
  const int l = std::clamp(hls.luminance, 0, kHlsMax);
  const int s = std::clamp(hls.saturation, 0, kHlsMax);
  // With no saturation the hue has no effect. The division truncates, so luminance 120 gives 127.
  if (s == 0) {
    const int v = l * kRgbMax / kHlsMax;
    return RGB(v, v, v);
  }
  // m2 is the highest channel level and m1 the lowest, evenly spaced around the luminance. Hue 0,
  // luminance 180 and saturation 240 give m2 = 240 and m1 = 120, which end as RGB(255, 128, 128).
  const int m2 =
      l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax : l + s - (l * s + kHlsMax / 2) / kHlsMax;
  const int m1 = 2 * l - m2;
  const auto channel = [&](int hue) {
    return std::clamp((HueToRgb(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, kRgbMax);
  };
  return RGB(channel(hls.hue + kHlsMax / 3), channel(hls.hue), channel(hls.hue - kHlsMax / 3));
}

}  // namespace tabulon::vcl
