// The hint window: a tool-tip window with wrapped text.
#include "platform/vcl/hint_window.h"

#include <QFontMetrics>

#include "platform/vcl/colors.h"

namespace tabulon::vcl {
namespace {

// Inner margin between the frame and the text.
constexpr int kMargin = 2;
constexpr int kFrame = 1;

}  // namespace

// The window opens under the pointer: it must let the pointer through to
// the control below, or the control sees the pointer leave and hides it.
// A widget attribute does not reach the window system for a top-level
// window; the window flag gives it an empty input region. Stays-on-top is
// asked for as well because the X11 platform adds it to every tool-tip
// window and re-creates, on first show, a window whose flags lack it; the
// re-created window would take the pointer again.
THintWindow::THintWindow(QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setMargin(kMargin);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kFrame);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorToQColor(clInfoBk));
  p.setColor(QPalette::WindowText, ColorToQColor(clInfoText));
  setPalette(p);
}

QRect THintWindow::CalcHintRect(int max_width, const QString& text) const {
  const int extra = 2 * (kMargin + kFrame);
  const QRect bound = QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(max_width - extra, 1), 1 << 20),
                                                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  return QRect(0, 0, bound.width() + extra, bound.height() + extra);
}

void THintWindow::ActivateHint(const QRect& rect, const QString& text) {
  setText(text);
  setGeometry(rect);
  show();
  raise();
}

void THintWindow::ReleaseHandle() { hide(); }

}  // namespace tabulon::vcl
