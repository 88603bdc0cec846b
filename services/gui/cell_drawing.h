// Cell drawing of the data grid and its companions: measuring word-wrapped
// text, drawing cell text placed by alignment and layout, and 3-D cell
// frames. Rectangles are Qt rectangles; their bottom and right edges are
// exclusive as with the platform (x + width, y + height). GUI thread.
#pragma once

#include "platform/rtl/alignment.h"
#include "platform/vcl/canvas_text.h"

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace tabulon::services {

struct TextDirectionOptions {
  bool rtl_reading = false;
};

// The rectangle (0, 0, width, h) where h is the height of `text` word-wrapped
// at `width` (no prefix characters, the alignment, right-to-left reading
// when asked); a word wider than `width` widens it.
QRect CalcTextRect(QPainter& canvas, const QString& text, int width, vcl::TAlignment alignment,
                   TextDirectionOptions options = {});
QRect CalcTextRect(const QFont& font, const QString& text, int width, vcl::TAlignment alignment,
                   TextDirectionOptions options = {});

vcl::TextFormat AlignmentToTextFormat(vcl::TAlignment alignment);
vcl::TextFormat LayoutToTextFormat(vcl::TTextLayout layout);

// Pixels DrawTextInRect leaves free at the left and at the right of its
// rectangle.
constexpr int kTextInRectMargin = 2;

// Draws cell text into `rect` less kTextInRectMargin at each side: one line that
// fits is drawn on one line placed by the layout; text with a line break or
// too wide for the cell is wrapped and placed by the layout when the cell
// is at least two lines high, else clipped on one line (or at its breaks).
void DrawTextInRect(QPainter& canvas, const QRect& rect, const QString& text, vcl::TAlignment alignment,
                    vcl::TTextLayout layout, TextDirectionOptions options = {});

// Frame styles (bits): outer raised, outer sunken, inner raised, inner
// sunken; raised wins within a pair. Sides (bits): left, top, right, bottom.
constexpr int kFrameOuterRaised = 1;
constexpr int kFrameOuterSunken = 2;
constexpr int kFrameInnerRaised = 4;
constexpr int kFrameInnerSunken = 8;
constexpr int kSideLeft = 1;
constexpr int kSideTop = 2;
constexpr int kSideRight = 4;
constexpr int kSideBottom = 8;

// Draws the 3-D border rings on the chosen sides (outer ring 102,102,102 /
// 34,34,34, inner ring 136,136,136 / 17,17,17; raised lights the left and
// top) and returns the rectangle left inside. The painter's pen is
// restored.
QRect Draw3DFrame(QPainter& canvas, const QRect& rect, int style, int sides);

}  // namespace tabulon::services
