// The style pieces of the grid's cells: gradients, edges, themed items,
// borders and the expand button.
#include "viewer/grid/cell_painter.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionMenuItem>
#include <QWidget>

#include "services/gui/cell_drawing.h"
#include "services/gui/colour_helpers.h"

namespace tabulon::viewer {
namespace {

// Draws the decorated parts of grid cells on the caller's painter. The header, highlight and
// expand button fill a style option and hand it to the widget's QStyle, or to the application's
// when the widget is null; the raised edge is drawn from plain colours or the dark frame instead.
// Functions that narrow the clip save and restore the painter around it.
QStyle* StyleOf(const QWidget* widget) { return widget != nullptr ? widget->style() : QApplication::style(); }

}  // namespace

void DrawRaisedInnerEdge(QPainter& canvas, const QRect& rect, int sides) {
  if (rect.isEmpty()) return;
  if (services::IsDarkStyle()) {
    (void)services::Draw3DFrame(canvas, rect, services::kFrameInnerRaised, sides);
    return;
  }
  const QColor light = vcl::ColorToQColor(vcl::clBtnHighlight);
  // Here just the left and top bits of `sides` have an effect; the dark branch passes all of them
  // on.
  if (sides & services::kSideLeft) canvas.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), light);
  if (sides & services::kSideTop) canvas.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), light);
}

void DrawThemedHeader(QPainter& canvas, const QWidget* widget, const QRect& rect, HeaderLook look) {
  QStyleOptionHeader option;
  if (widget != nullptr) option.initFrom(widget);
  option.rect = rect;
  // This replaces the state that initFrom took from the widget, so a disabled widget is tested for
  // again below, and hover and press come from `look` alone.
  option.state = QStyle::State_Enabled | QStyle::State_Raised;
  if (widget != nullptr && !widget->isEnabled()) option.state &= ~QStyle::State_Enabled;
  if (look.hot) option.state |= QStyle::State_MouseOver;
  if (look.pressed) option.state |= QStyle::State_Sunken;
  option.position = QStyleOptionHeader::Middle;
  option.orientation = Qt::Horizontal;
  StyleOf(widget)->drawControl(QStyle::CE_HeaderSection, &option, &canvas, widget);
}

void DrawThemedHighlight(QPainter& canvas, const QWidget* widget, const QRect& rect, const QRect& clip) {
  QStyleOptionMenuItem option;
  if (widget != nullptr) option.initFrom(widget);
  option.rect = rect;
  option.state = QStyle::State_Enabled | QStyle::State_Selected;
  option.menuItemType = QStyleOptionMenuItem::Normal;
  option.checkType = QStyleOptionMenuItem::NotCheckable;
  canvas.save();
  // Intersecting keeps the caller's own clip in force; replacing it could let the item paint
  // outside the area being redrawn.
  canvas.setClipRect(clip, Qt::IntersectClip);
  StyleOf(widget)->drawControl(QStyle::CE_MenuItem, &option, &canvas, widget);
  canvas.restore();
}

void DrawExpandButton(QPainter& canvas, const QWidget* widget, const QRect& level, bool expanded) {
  QStyle* style = StyleOf(widget);
  const int width = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
  // A level at x 100, 80 wide, with an extent of 17 puts the button at x 163. In a level narrower
  // than the button, x falls left of the level and the clip cuts off the excess.
  const QRect button(level.x() + level.width() - width, level.y(), width, level.height());
  canvas.save();
  canvas.setClipRect(level, Qt::IntersectClip);
  QStyleOption option;
  if (widget != nullptr) option.initFrom(widget);
  option.rect = button;
  option.state = QStyle::State_Enabled | QStyle::State_Raised;
  style->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &canvas, widget);
  // The arrow sits 2 pixels inside the bevel on each side: a 17 by 20 button leaves it 13 by 16.
  option.rect = button.adjusted(2, 2, -2, -2);
  style->drawPrimitive(expanded ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight, &option, &canvas,
                       widget);
  canvas.restore();
}

}  // namespace tabulon::viewer
