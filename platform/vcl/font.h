// TFont: a font together with its colour and character set, as the
// framework's font objects carry them (Qt keeps the colour in the palette
// instead). The character set is kept and stored with layouts; drawing
// does not use it. A plain value type: one thread at a time.
#pragma once

#include <QFont>

#include <cstdint>

#include "platform/vcl/colors.h"

namespace tabulon::vcl {

// Character sets as fonts name them.
using TFontCharset = uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset RUSSIAN_CHARSET = 204;

// Font pitch as the framework's fonts carry it: kept and stored, not drawn.
using TFontPitch = uint8_t;
inline constexpr TFontPitch fpDefault = 0;
inline constexpr TFontPitch fpVariable = 1;
inline constexpr TFontPitch fpFixed = 2;

struct TFont {
  QFont font;
  TColor color = clWindowText;
  TFontCharset charset = DEFAULT_CHARSET;
  TFontPitch pitch = fpDefault;
  bool operator==(const TFont&) const = default;
};

// A font's size in points, as the framework's fonts give it: one set in
// pixels is converted at the screen's logical resolution (96 dots per
// inch without a screen); 0 for a font of no size.
[[nodiscard]] int FontPointSize(const QFont& font);

}  // namespace tabulon::vcl
