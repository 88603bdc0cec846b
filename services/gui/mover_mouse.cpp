// TMoverMouse: mouse-down and mouse-move handlers that let the user drag a
// control by the left button.
#include "services/gui/zk_controls.h"

#include <QWidget>

namespace tabulon::services {

void TMoverMouse::GetMouseDown(QWidget* sender, Qt::MouseButtons shift, int x, int y) {
  if (sender == nullptr || !(shift & Qt::LeftButton)) return;
  OldX = x;
  OldY = y;
  sender->repaint();
}

void TMoverMouse::GetMouseMove(QWidget* sender, Qt::MouseButtons shift, int x, int y) {
  if (sender == nullptr || !(shift & Qt::LeftButton)) return;
  // The point is in the control's own coordinates, which move with it: the
  // grab point stays under the mouse.
  sender->move(sender->x() + x - OldX, sender->y() + y - OldY);
}

TMoverMouse& MoverMouse() {
  static TMoverMouse mover;
  return mover;
}

}  // namespace tabulon::services
