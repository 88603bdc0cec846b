// TCustomControl: bounds, the control's own Enabled switch, colour and the
// paint hook over a QWidget.
#include "platform/vcl/control.h"

#include <QPainter>

#include <algorithm>

namespace tabulon::vcl {

// Keeps bounds, colour and an enabled switch beside the QWidget and passes changes on to it.
// SetBounds stores the rectangle and leaves the geometry to the virtual ApplyBounds, which
// SetParent also calls after a move. SetEnabled and SetColor store their value and request a
// repaint, where paintEvent opens the painter and hands it to the virtual Paint.
TCustomControl::TCustomControl(TComponent* owner, const QString& class_name, QWidget* parent)
    : QWidget(parent), TComponent(owner), class_name_(class_name) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::SetName(const QString& name) {
  TComponent::SetName(name);
  setObjectName(name);
}

void TCustomControl::SetParent(QWidget* parent) {
  if (parent == parentWidget()) return;
  // Read before setParent, which itself hides the widget. The attribute tells a control hidden by
  // an explicit call from one that was never shown; only the former stays hidden.
  const bool hidden = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
  setParent(parent);
  if (parent != nullptr && !hidden) show();
  ApplyBounds();
}

void TCustomControl::SetBounds(int left, int top, int width, int height) {
  QRect bounds(left, top, std::max(width, 0), std::max(height, 0));
  if (bounds == bounds_) return;
  bounds_ = bounds;
  ApplyBounds();
}

void TCustomControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  update();
}

void TCustomControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void TCustomControl::BringToFront() { raise(); }
void TCustomControl::SendToBack() { lower(); }

void TCustomControl::ApplyBounds() { setGeometry(bounds_); }

void TCustomControl::Paint(QPainter& painter) { painter.fillRect(rect(), ColorToQColor(color_)); }

void TCustomControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}

}  // namespace tabulon::vcl
