// The canvas's text drawing with the Windows text-format flags, over
// QPainter (or, for measuring only, over a font). Vertical placement (top,
// centre, bottom) applies to single-line text only, as with the platform;
// text is clipped to the rectangle; without DT_NOPREFIX an "&" marks the
// next character (shown underlined) and "&&" gives one "&". GUI thread
// (fonts need the application).
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

namespace tabulon::vcl {

using TextFormat = uint32_t;
constexpr TextFormat DT_TOP = 0x0;
constexpr TextFormat DT_LEFT = 0x0;
constexpr TextFormat DT_CENTER = 0x1;
constexpr TextFormat DT_RIGHT = 0x2;
constexpr TextFormat DT_VCENTER = 0x4;
constexpr TextFormat DT_BOTTOM = 0x8;
constexpr TextFormat DT_WORDBREAK = 0x10;
constexpr TextFormat DT_SINGLELINE = 0x20;
constexpr TextFormat DT_EXPANDTABS = 0x40;
constexpr TextFormat DT_NOCLIP = 0x100;
constexpr TextFormat DT_CALCRECT = 0x400;
constexpr TextFormat DT_NOPREFIX = 0x800;
constexpr TextFormat DT_RTLREADING = 0x20000;

// Draws `text` into `rect` with `format` and returns the height of the
// drawn text. With DT_CALCRECT nothing is drawn: `rect` keeps its top-left
// corner and gets the text's extent (with DT_WORDBREAK its width stays,
// unless one word is wider).
int DrawCanvasText(QPainter& painter, QRect& rect, const QString& text, TextFormat format);

// Measuring without a painter: DT_CALCRECT with the given font.
int CalcCanvasText(const QFont& font, QRect& rect, const QString& text, TextFormat format);

// The Qt flags that `format` stands for.
int TextFormatToQtFlags(TextFormat format);

}  // namespace tabulon::vcl
