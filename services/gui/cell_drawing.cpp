// Cell text placement and 3-D frames.
#include "services/gui/cell_drawing.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tabulon::services {

using namespace vcl;

namespace {

// Measures and draws cell text, and draws 3-D frames of up to two rings. The text routines build a
// set of DT_ flags, sharing one mapping from alignment to flag, and hand it to the canvas text
// functions. DrawTextInRect measures first to choose between one line and wrapping, then draws
// once at the end. Draw3DFrame works from the outside in, each ring shrinking the rectangle for
// what follows.
TextFormat CalcFormat(TAlignment alignment, TextDirectionOptions options) {
  return DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK | AlignmentToTextFormat(alignment) |
         (options.rtl_reading ? DT_RTLREADING : 0);
}

// One line of the ring: a horizontal or vertical run from `from` towards
// `to`, the end point excluded as with the platform's line drawing.
void Run(QPainter& p, QPoint from, QPoint to, const QColor& color) {
  const int dx = (to.x() > from.x()) - (to.x() < from.x());
  const int dy = (to.y() > from.y()) - (to.y() < from.y());
  if (dx == 0 && dy == 0) return;
  // One step back leaves out the end point: from x 0 to x 10 the last pixel is 9, so ten are
  // filled.
  const QPoint last = to - QPoint(dx, dy);
  // Runs may go leftwards or upwards, so the corners are sorted; QRect's two-point constructor
  // includes both of them.
  const QPoint top_left(std::min(from.x(), last.x()), std::min(from.y(), last.y()));
  const QPoint bottom_right(std::max(from.x(), last.x()), std::max(from.y(), last.y()));
  p.fillRect(QRect(top_left, bottom_right), color);
}

void Ring(QPainter& p, QRect& r, int sides, bool raised, const QColor& light, const QColor& dark) {
  // A sunken ring is a raised one with its two colours swapped.
  const QColor& lt = raised ? light : dark;
  const QColor& rb = raised ? dark : light;
  // Right and bottom are computed as exclusive edges, because QRect::right() and bottom() are one
  // less; the last pixel column is therefore right - 1.
  const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
  if (sides & kSideLeft) Run(p, QPoint(left, bottom - 1), QPoint(left, top - 1), lt);
  if (sides & kSideTop) Run(p, QPoint(left, top), QPoint(right, top), lt);
  if (sides & kSideRight) Run(p, QPoint(right - 1, top), QPoint(right - 1, bottom), rb);
  // The bottom line ends before the left line's first point, as a
  // connected outline does; alone it runs the whole width.
  const int bottom_end = (sides & kSideLeft) ? left : left - 1;
  if (sides & kSideBottom) Run(p, QPoint(right - 1, bottom - 1), QPoint(bottom_end, bottom - 1), rb);
  // Only the sides drawn are taken off: left and top alone turn a 20 by 10 rectangle into 19 by 9,
  // moved by (1, 1).
  r.adjust((sides & kSideLeft) ? 1 : 0, (sides & kSideTop) ? 1 : 0, (sides & kSideRight) ? -1 : 0,
           (sides & kSideBottom) ? -1 : 0);
}

}  // namespace

QRect CalcTextRect(QPainter& canvas, const QString& text, int width, TAlignment alignment,
                   TextDirectionOptions options) {
  // The height starts at 0 and is filled in by the call; DT_CALCRECT makes it measure without
  // drawing.
  QRect r(0, 0, width, 0);
  DrawCanvasText(canvas, r, text, CalcFormat(alignment, options));
  return r;
}

QRect CalcTextRect(const QFont& font, const QString& text, int width, TAlignment alignment,
                   TextDirectionOptions options) {
  QRect r(0, 0, width, 0);
  CalcCanvasText(font, r, text, CalcFormat(alignment, options));
  return r;
}

TextFormat AlignmentToTextFormat(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

TextFormat LayoutToTextFormat(TTextLayout layout) {
  switch (layout) {
    case TTextLayout::tlCenter: return DT_VCENTER;
    case TTextLayout::tlBottom: return DT_BOTTOM;
    default: return DT_TOP;
  }
}

void DrawTextInRect(QPainter& canvas, const QRect& rect, const QString& text, TAlignment alignment, TTextLayout layout,
                    TextDirectionOptions options) {
  QRect r = rect.adjusted(kTextInRectMargin, 0, -kTextInRectMargin, 0);
  TAlignment align = alignment;
  // Left and right trade places only when the painter runs right to left and right-to-left reading
  // is not asked for; centred text is unaffected.
  if (canvas.layoutDirection() == Qt::RightToLeft && !options.rtl_reading) {
    if (align == TAlignment::taLeftJustify) align = TAlignment::taRightJustify;
    else if (align == TAlignment::taRightJustify) align = TAlignment::taLeftJustify;
  }
  TextFormat format =
      DT_EXPANDTABS | DT_NOPREFIX | AlignmentToTextFormat(align) | (options.rtl_reading ? DT_RTLREADING : 0);
  const QFontMetrics fm(canvas.font(), canvas.device());
  const bool has_cr = text.contains(u'\r');
  // A carriage return leads here even when the text is short enough for the cell.
  if (has_cr || fm.horizontalAdvance(text) > r.width()) {
    QRect hg(0, 0, 1000, 0);
    // The sample has a tall letter and one with a descender; only the returned line height is
    // used. With lines of 16, a cell 31 high stays unwrapped and one of 32 wraps.
    const int line_height = DrawCanvasText(canvas, hg, QStringLiteral("Hg"), DT_CALCRECT | DT_SINGLELINE);
    if (r.height() < 2 * line_height) {
      format |= LayoutToTextFormat(layout);
      // Text with a carriage return goes without this flag, which would put all of it on one line.
      if (!has_cr) format |= DT_SINGLELINE;
    } else {
      // The layout flag is left out because DT_VCENTER and DT_BOTTOM work only with DT_SINGLELINE;
      // the top edge is moved below instead.
      format |= DT_WORDBREAK;
      QRect measure(0, 0, r.width(), 0);
      const int h = DrawCanvasText(canvas, measure, text, format | DT_CALCRECT);
      const int bottom = r.y() + r.height();
      // Text as high as the cell or higher keeps the top edge, so its beginning stays visible. For
      // a cell from 0 to 40 and a text height of 20, centring moves the top to 10 and bottom
      // placement to 18.
      if (h < r.height()) {
        if (layout == TTextLayout::tlCenter) r.setTop((r.y() + bottom - h) / 2);
        else if (layout == TTextLayout::tlBottom) r.setTop(bottom - h - 2);
      }
    }
  } else {
    format |= LayoutToTextFormat(layout) | DT_SINGLELINE;
  }
  DrawCanvasText(canvas, r, text, format);
}

QRect Draw3DFrame(QPainter& canvas, const QRect& rect, int style, int sides) {
  const QPen old_pen = canvas.pen();
  QPen pen = old_pen;
  pen.setWidth(1);
  canvas.setPen(pen);
  QRect r = rect;
  if (style & (kFrameOuterRaised | kFrameOuterSunken)) {
    Ring(canvas, r, sides, (style & kFrameOuterRaised) != 0, QColor(102, 102, 102), QColor(34, 34, 34));
  }
  // The inner ring uses the rectangle the outer one left. Both rings on all sides turn 100 by 20
  // into 96 by 16.
  if (style & (kFrameInnerRaised | kFrameInnerSunken)) {
    Ring(canvas, r, sides, (style & kFrameInnerRaised) != 0, QColor(136, 136, 136), QColor(17, 17, 17));
  }
  canvas.setPen(old_pen);
  return r;
}

}  // namespace tabulon::services
