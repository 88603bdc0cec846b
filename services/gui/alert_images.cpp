// Pin images drawn with QPainter.
#include "services/gui/alert_images.h"

#include <QImage>
#include <QPainter>

#include <array>

namespace tabulon::services {
namespace {

QPixmap DrawPin(bool pinned) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = pinned ? QColor(176, 32, 32) : QColor(70, 70, 70);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  if (pinned) {
    // Seen from above: a pin pressed in.
    p.setBrush(body);
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QRectF(6, 6, 2.5, 2.5));
  } else {
    // Seen from the side: head, body and needle.
    p.setBrush(body);
    p.drawRect(QRectF(2.5, 5.5, 3, 5));
    p.drawRect(QRectF(5.5, 6.5, 5, 3));
    p.drawLine(QPointF(10.5, 8), QPointF(14.5, 8));
  }
  return QPixmap::fromImage(image);
}

}  // namespace

QPixmap AlertImage(int index) {
  static const std::array<QPixmap, 2> images = {DrawPin(false), DrawPin(true)};
  if (index < 0 || index > 1) return QPixmap();
  return images[static_cast<size_t>(index)];
}

}  // namespace tabulon::services
