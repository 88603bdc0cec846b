// The drag-copy cursor's picture, drawn at load: a black arrow with a white
// rim and a boxed plus at its lower right; the hot spot is the arrow's tip.
#include "services/gui/drag_copy_cursor.h"

#include <QBitmap>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tabulon::services {
namespace {

QCursor DrawDragCopyCursor() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QPainterPath arrow;
  arrow.moveTo(1, 1);
  arrow.lineTo(1, 17);
  arrow.lineTo(5, 13);
  arrow.lineTo(8, 20);
  arrow.lineTo(10, 19);
  arrow.lineTo(7, 12);
  arrow.lineTo(12, 12);
  arrow.closeSubpath();
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(Qt::black);
  painter.drawPath(arrow);
  const QRect box(14, 18, 11, 11);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRect(box);
  painter.drawLine(box.left() + 3, box.center().y(), box.right() - 3, box.center().y());
  painter.drawLine(box.center().x(), box.top() + 3, box.center().x(), box.bottom() - 3);
  painter.end();
  return QCursor(picture, 1, 1);
}

}  // namespace

void LoadDragCopyCursor() { vcl::AddScreenCursor(crDragCopy, DrawDragCopyCursor()); }

void FreeDragCopyCursor() { vcl::RemoveScreenCursor(crDragCopy); }

}  // namespace tabulon::services
