// THintWindow: the framework's hint window, a frameless tool-tip window
// that shows word-wrapped text at a given screen rectangle. The owner
// sizes it with CalcHintRect, shows it with ActivateHint and hides it with
// ReleaseHandle. It takes no input: the pointer over it stays with the
// control below. Owned by the control given at construction (a Qt child
// window of it). GUI thread only.
#pragma once

#include <QLabel>

namespace tabulon::vcl {

class THintWindow : public QLabel {
  Q_OBJECT

 public:
  explicit THintWindow(QWidget* owner);

  // The window's rectangle at (0, 0) for `text` in the window's font,
  // word-wrapped at `max_width` pixels.
  QRect CalcHintRect(int max_width, const QString& text) const;
  // Shows `text` in the screen rectangle.
  void ActivateHint(const QRect& rect, const QString& text);
  // Hides the window.
  void ReleaseHandle();
  bool Active() const { return isVisible(); }
};

}  // namespace tabulon::vcl
