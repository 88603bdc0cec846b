// The main form's monitor and its work area.
#include "services/gui/work_area.h"

#include "platform/vcl/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tabulon::services {

// Picks a screen, then reads its usable area; the active window is consulted only when there is no
// main form, not when the main form yields no screen.
QRect GetMainFormWorkArea() {
  QScreen* screen = nullptr;
  if (QWidget* main = vcl::MainForm()) {
    screen = main->screen();
  } else if (QWidget* active = QApplication::activeWindow()) {
    screen = active->screen();
  }
  // Also catches a null screen from either window above.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QRect();
  const QRect area = screen->availableGeometry();
  return area.isEmpty() ? screen->geometry() : area;
}

}  // namespace tabulon::services
