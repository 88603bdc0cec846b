// Tahoma, or the system sans font in its place.
#include "platform/vcl/tahoma_font.h"

namespace tabulon::vcl {

QFont TahomaFont(int pixel_size) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_size);
  return font;
}

}  // namespace tabulon::vcl
