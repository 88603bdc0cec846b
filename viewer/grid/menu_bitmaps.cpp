// Draws the companions' menu bitmaps: a magnifier, a bookmark flag, a flag
// with an arrow, a small table, and a table with a save arrow.
#include "viewer/grid/menu_bitmaps.h"

#include <QPainter>
#include <QPainterPath>

namespace tabulon::viewer {
namespace {

// Paints each picture with QPainter onto a transparent square, choosing it by an exact,
// case-sensitive comparison of the name. The coordinates are written for a side of 16, so another
// kSize would crop or pad the pictures, not scale them.
constexpr int kSize = 16;

// Leaves its own pen and brush set on the painter, so a caller that draws on must set its pen
// first, as the arrow does. The point at y 10 between the tips at y 14 cuts the notch.
void DrawFlag(QPainter& p) {
  QPainterPath flag;
  flag.moveTo(4, 1);
  flag.lineTo(12, 1);
  flag.lineTo(12, 14);
  flag.lineTo(8, 10);
  flag.lineTo(4, 14);
  flag.closeSubpath();
  p.setPen(QPen(QColor(0x80, 0, 0), 1));
  p.setBrush(QColor(0xd0, 0x20, 0x20));
  p.drawPath(flag);
}

}  // namespace

QPixmap MenuBitmap(const QString& name) {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap's pixels are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (name == QLatin1String("zk_Finder")) {
    p.setPen(QPen(QColor(0x20, 0x40, 0x80), 2));
    p.setBrush(QColor(0xc8, 0xe0, 0xff));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(QColor(0x60, 0x40, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
  } else if (name == QLatin1String("zkBookMark")) {
    DrawFlag(p);
  } else if (name == QLatin1String("zkBookMarkGOTO")) {
    DrawFlag(p);
    p.setPen(QPen(QColor(0x10, 0x70, 0x10), 2));
    p.drawLine(QPointF(1, 8), QPointF(7, 8));
    p.drawLine(QPointF(5, 6), QPointF(7, 8));
    p.drawLine(QPointF(5, 10), QPointF(7, 8));
  } else if (name == QLatin1String("zkGridsaver")) {
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(Qt::white);
    // Half coordinates put a pen of width 1 on whole pixels: the left edge at x 1.5 covers 1 to 2,
    // so antialiasing does not blur it over two columns.
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), QColor(0x90, 0xb0, 0xe0));
    p.drawLine(QPointF(6.5, 3), QPointF(6.5, 13));
    p.drawLine(QPointF(2, 9.5), QPointF(14, 9.5));
  } else if (name == QLatin1String("DBTabSavImage")) {
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 10, 9));
    p.fillRect(QRectF(2, 2, 9, 2), QColor(0x90, 0xb0, 0xe0));
    p.drawLine(QPointF(6.5, 2), QPointF(6.5, 10));
    p.setPen(QPen(QColor(0x10, 0x70, 0x10), 2));
    p.drawLine(QPointF(12, 8), QPointF(12, 14));
    p.drawLine(QPointF(9.5, 11.5), QPointF(12, 14));
    p.drawLine(QPointF(14.5, 11.5), QPointF(12, 14));
  } else {
    return QPixmap();
  }
  return pixmap;
}

}  // namespace tabulon::viewer
