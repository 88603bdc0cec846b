// The program's own pictures: the two toolbar images of the main window
// (index 0 save, index 1 open; 24 x 24, 32-bit colour with alpha) and the
// program icon. Painted on first use and kept. GUI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tabulon::viewer {

// The main window's image list: 0 the save image, 1 the open image.
QPixmap ButtonImage(int index);
QIcon ProgramIcon();

}  // namespace tabulon::viewer
