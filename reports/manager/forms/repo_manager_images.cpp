// Paints the print manager's 16 x 16 images with plain shapes and letters.
#include "reports/manager/forms/repo_manager_images.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <array>

namespace tabulon::reports {
namespace {

// Draws small icons in code, so no image files are needed. RepoManagerImage checks the index and
// looks in its cache; on a miss Paint sets up a transparent pixmap and passes the painter to the
// shape function of that index. The shapes use fixed pixel coordinates that fit this side length,
// so changing it means redrawing them.
constexpr int kSide = 16;

// A coloured page with a letter: the kinds of variants.
void PaintLetterPage(QPainter& p, const QColor& colour, const QString& letter) {
  p.setPen(colour.darker(140));
  p.setBrush(colour);
  p.drawRoundedRect(QRect(1, 1, 13, 13), 2, 2);
  QFont font(QStringLiteral("Tahoma"));
  // A size in pixels keeps the letter inside the page whatever the screen's DPI; a point size
  // would grow with it.
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, letter);
}

void PaintPreview(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(QRect(1, 1, 9, 9));
  p.setPen(QPen(QColor(90, 60, 20), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(10, 10, 14, 14);
}

void PaintPrint(QPainter& p) {
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  // Drawn from back to front: the grey body covers the lower edge of this sheet, and the last
  // sheet lies over the body.
  p.drawRect(4, 1, 8, 5);
  p.setBrush(QColor(150, 150, 150));
  p.drawRect(1, 6, 14, 6);
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 8, 5);
}

void PaintEdit(QPainter& p) {
  p.setPen(QColor(60, 60, 60));
  p.setBrush(QColor(240, 200, 60));
  p.drawPolygon(QPolygon({QPoint(3, 10), QPoint(11, 2), QPoint(14, 5), QPoint(6, 13)}));
  p.setBrush(QColor(60, 60, 60));
  p.drawPolygon(QPolygon({QPoint(3, 10), QPoint(6, 13), QPoint(1, 15)}));
}

void PaintCopy(QPainter& p) {
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 9, 10);
  // Drawn second, so its white fill hides the overlapped corner of the first page.
  p.drawRect(5, 4, 9, 10);
}

void PaintDelete(QPainter& p) {
  p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(3, 3, 12, 12);
  p.drawLine(12, 3, 3, 12);
}

QIcon Paint(int index) {
  QPixmap pixmap(kSide, kSide);
  // A new QPixmap has undefined content until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // These cases must keep step with kRepoManagerImageCount and with the indexes that callers use;
  // an index without a case yields a fully transparent icon.
  switch (index) {
    case 0: PaintLetterPage(p, QColor(40, 90, 180), QStringLiteral("Q")); break;
    case 1: PaintPreview(p); break;
    case 2: PaintPrint(p); break;
    case 3: PaintEdit(p); break;
    case 4: PaintCopy(p); break;
    case 5: PaintDelete(p); break;
    case 6: PaintLetterPage(p, QColor(220, 120, 20), QStringLiteral("F")); break;
    case 7: PaintLetterPage(p, QColor(30, 130, 60), QStringLiteral("X")); break;
    default: break;
  }
  // Painting has to finish before the pixmap is copied into the icon.
  p.end();
  return QIcon(pixmap);
}

}  // namespace

QIcon RepoManagerImage(int index) {
  if (index < 0 || index >= kRepoManagerImageCount) return QIcon();
  // Being local, the array is made on the first call rather than at program start. A null icon
  // marks an entry not painted yet.
  static std::array<QIcon, kRepoManagerImageCount> images;
  if (images[static_cast<size_t>(index)].isNull()) images[static_cast<size_t>(index)] = Paint(index);
  return images[static_cast<size_t>(index)];
}

}  // namespace tabulon::reports
