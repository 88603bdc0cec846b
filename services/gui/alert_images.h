// The alerts' image list: two 16 by 16 images in 32-bit colour, index 0
// the pin button, index 1 the pin button when pinned. Drawn once on first
// use and kept for the process. GUI thread.
#pragma once

#include <QPixmap>

namespace tabulon::services {

constexpr int kPinImage = 0;
constexpr int kPinnedImage = 1;

// The image at `index` (0 or 1); a null pixmap for any other index.
QPixmap AlertImage(int index);

}  // namespace tabulon::services
