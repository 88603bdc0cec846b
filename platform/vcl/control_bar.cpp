// The control bar: its bands are its child controls, placed where they
// were put; with AutoDrag the left mouse button drags a band inside the bar.
#include "platform/vcl/control_bar.h"

#include <QChildEvent>
#include <QMouseEvent>

namespace tabulon::vcl {

TControlBar::TControlBar(TComponent* owner, QWidget* parent) : QWidget(parent), TComponent(owner) {}

TControlBar::~TControlBar() = default;

void TControlBar::SetName(const QString& name) {
  TComponent::SetName(name);
  setObjectName(name);
}

std::vector<QWidget*> TControlBar::Bands() const {
  std::vector<QWidget*> bands;
  for (QObject* child : children()) {
    if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
      bands.push_back(static_cast<QWidget*>(child));
  }
  return bands;
}

void TControlBar::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Every band's mouse passes through the bar first, so a band is dragged
  // whatever widget it is. A child taken elsewhere keeps the filter, which
  // ignores widgets that are no longer the bar's.
  if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
}

bool TControlBar::eventFilter(QObject* watched, QEvent* event) {
  if (!auto_drag_ || watched->parent() != this || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->isWindow()) {
    return QWidget::eventFilter(watched, event);
  }
  auto* band = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      drag_band_ = band;
      drag_start_ = mouse->globalPosition().toPoint();
      drag_origin_ = band->pos();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (drag_band_ != band || !(mouse->buttons() & Qt::LeftButton)) break;
      QPoint to = drag_origin_ + (mouse->globalPosition().toPoint() - drag_start_);
      // The band stays inside the bar.
      to.setX(qBound(0, to.x(), qMax(0, width() - band->width())));
      to.setY(qBound(0, to.y(), qMax(0, height() - band->height())));
      band->move(to);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (drag_band_ != band) break;
      drag_band_ = nullptr;
      return true;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tabulon::vcl
