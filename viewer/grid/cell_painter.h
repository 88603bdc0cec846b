// Drawing pieces of the data grid's fixed, title and highlighted cells in
// the three drawing styles: raised inner edges (by
// Draw3DFrame under a dark style), the themed header and highlight items
// through the widget's QStyle, and the expand button of a
// column with sub-fields. Stateless functions on the caller's painter;
// rectangles are Qt rectangles (right = x + width exclusive). GUI thread.
#pragma once

#include <QRect>

#include "platform/grids/grid_types.h"
#include "platform/vcl/colors.h"

class QPainter;
class QWidget;

namespace tabulon::viewer {

// A raised inner edge on the given sides (services' kSide... bits): the
// light line of the system edge, or Draw3DFrame's under a dark style.
void DrawRaisedInnerEdge(QPainter& canvas, const QRect& rect, int sides);

// The style's header section over `rect` (no text), hot or pressed.
struct HeaderLook {
  bool hot = false;
  bool pressed = false;
};
void DrawThemedHeader(QPainter& canvas, const QWidget* widget, const QRect& rect, HeaderLook look = {});

// The style's highlighted popup-menu item over `rect`, clipped to `clip`.
void DrawThemedHighlight(QPainter& canvas, const QWidget* widget, const QRect& rect, const QRect& clip);

// The expand (or, when expanded, collapse) button of a column with
// sub-fields at the right end of `level`, as wide as a scroll-bar button,
// clipped to the level.
void DrawExpandButton(QPainter& canvas, const QWidget* widget, const QRect& level, bool expanded);

}  // namespace tabulon::viewer
