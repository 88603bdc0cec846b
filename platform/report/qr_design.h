// Small helpers the report, its bands and its elements share: the zoomed
// widget geometry of design bounds, the default font, links to other
// components kept safe by removal notices, and child controls by class.
// Internal to the report library; GUI thread for the component helpers.
#pragma once

#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/vcl/exception_handler.h"

#include <algorithm>
#include <cmath>

namespace tabulon::report::design {

// `bounds` (design pixels at zoom 100) at `zoom` percent, edges rounded so
// neighbours stay adjacent; kept within what a widget can take.
[[nodiscard]] inline QRect ZoomedRect(const QRect& bounds, int zoom) {
  const double z = zoom / 100.0;
  const auto edge = [z](double v) {
    const double limit = QWIDGETSIZE_MAX / 2.0;
    return static_cast<int>(std::lround(std::clamp(v * z, -limit, limit)));
  };
  const int left = edge(bounds.left());
  const int top = edge(bounds.top());
  const int right = edge(static_cast<double>(bounds.left()) + bounds.width());
  const int bottom = edge(static_cast<double>(bounds.top()) + bounds.height());
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// The font new reports, bands and elements start with: Arial, 10 points.
[[nodiscard]] inline QFont DefaultFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(10);
  return font;
}

// Points `link` at `target` and asks to hear when it goes. An old notice is
// left in place: another link may share it, and a stale one only compares
// pointers.
template <class T>
void Relink(vcl::TComponent* self, T*& link, T* target) {
  if (link == target) return;
  link = target;
  if (link != nullptr) link->FreeNotification(self);
}

// Clears `link` when `component` is the one it points at.
template <class T>
void ForgetIf(T*& link, const vcl::TComponent* component) {
  if (link != nullptr && static_cast<const vcl::TComponent*>(link) == component) link = nullptr;
}

// The child widgets of `parent` that are T, in child order.
template <class T>
[[nodiscard]] std::vector<T*> ChildrenOf(const QObject* parent) {
  std::vector<T*> list;
  for (QObject* child : parent->children()) {
    if (auto* t = qobject_cast<T*>(child)) list.push_back(t);
  }
  return list;
}

// Runs `run` once the event loop that is about to start (a modal preview's)
// takes its first turn, unless `context` is gone by then. An error there
// has no caller to reach, so it is shown as any unhandled error is.
inline void RunInEventLoop(QObject* context, std::function<void()> run) {
  QTimer::singleShot(0, context, [run = std::move(run)] {
    try {
      run();
    } catch (const std::exception& error) {
      vcl::HandleException(error);
    }
  });
}

}  // namespace tabulon::report::design
