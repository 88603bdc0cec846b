// The toolbar images and the program icon, painted with QPainter.
#include "viewer/app/button_images.h"

#include <QPainter>
#include <QPainterPath>

namespace tabulon::viewer {
namespace {

// Paints the toolbar pictures on a 24-pixel square and the program icon from one 64-unit drawing
// scaled to six sizes. The toolbar pair is made together on the first request and kept, while the
// icon is painted again on each call. QPixmap needs a running GUI application, so the pair is a
// local static and not a global.
constexpr int kSize = 24;

QPixmap Canvas() {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap has undefined pixels, so it is cleared before painting.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A diskette: body, label and shutter.
QPixmap PaintSave() {
  QPixmap pixmap = Canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.moveTo(3, 3);
  body.lineTo(18, 3);
  body.lineTo(21, 6);
  body.lineTo(21, 21);
  body.lineTo(3, 21);
  body.closeSubpath();
  p.setPen(QPen(QColor(0x1f, 0x3d, 0x66), 1.2));
  p.setBrush(QColor(0x3a, 0x6e, 0xa8));
  p.drawPath(body);
  p.setBrush(QColor(0xf4, 0xf4, 0xf4));
  p.drawRect(QRectF(6, 12.5, 12, 8));
  p.setBrush(QColor(0xd0, 0xd6, 0xde));
  p.drawRect(QRectF(7, 3.5, 9, 5.5));
  p.setBrush(QColor(0x1f, 0x3d, 0x66));
  p.drawRect(QRectF(12.5, 4.5, 2, 3.5));
  return pixmap;
}

// An opened folder.
QPixmap PaintOpen() {
  QPixmap pixmap = Canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x8a, 0x62, 0x12), 1.2));
  p.setBrush(QColor(0xe8, 0xb4, 0x3c));
  QPainterPath back;
  back.moveTo(2, 6);
  back.lineTo(9, 6);
  back.lineTo(11, 8);
  back.lineTo(19, 8);
  back.lineTo(19, 19);
  back.lineTo(2, 19);
  back.closeSubpath();
  p.drawPath(back);
  // The front is drawn after the back so that it covers the back's lower part.
  p.setBrush(QColor(0xf7, 0xd0, 0x6a));
  QPainterPath front;
  front.moveTo(5, 11);
  front.lineTo(23, 11);
  front.lineTo(19, 20);
  front.lineTo(2, 20);
  front.closeSubpath();
  p.drawPath(front);
  return pixmap;
}

// A table with a title row and one marked cell.
QPixmap PaintProgramIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates below are in 64ths of the icon: at size 16 the factor is 0.25, so the 56-unit
  // frame becomes 14 pixels wide.
  p.scale(size / 64.0, size / 64.0);
  p.setPen(QPen(QColor(0x2f, 0x5d, 0x8a), 3));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(4, 6, 56, 52), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2f, 0x5d, 0x8a));
  p.drawRect(QRectF(4, 6, 56, 13));
  p.setPen(QPen(QColor(0x7a, 0x9c, 0xc0), 2));
  // Rows are 13 units high like the title: 19 to 32, 32 to 45, and 45 to the frame's bottom at 58.
  for (const int y : {32, 45}) p.drawLine(6, y, 58, y);
  for (const int x : {24, 42}) p.drawLine(x, 19, x, 56);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf2, 0xb1, 0x34));
  // Fits between the 2-unit lines: the one at x 24 ends at 25 and the one at 42 starts at 41.
  p.drawRect(QRectF(25, 33, 16, 11));
  return pixmap;
}

}  // namespace

QPixmap ButtonImage(int index) {
  static const QPixmap images[] = {PaintSave(), PaintOpen()};
  // An index other than 0 or 1 gives a null pixmap.
  return index == 0 || index == 1 ? images[index] : QPixmap();
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(PaintProgramIcon(size));
  return icon;
}

}  // namespace tabulon::viewer
