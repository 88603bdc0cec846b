// Font sizes in points.
#include "platform/vcl/font.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tabulon::vcl {

// Gives a font's size in whole points, converting a pixel size at 72 points per inch: 16 pixels at
// 96 dots per inch give 16 * 72 / 96 = 12.
int FontPointSize(const QFont& font) {
  if (font.pointSizeF() > 0) return static_cast<int>(std::lround(font.pointSizeF()));
  if (font.pixelSize() <= 0) return 0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
  return static_cast<int>(std::lround(font.pixelSize() * 72.0 / dpi));
}

}  // namespace tabulon::vcl
