// Small helpers the report, its bands and its elements share for design:
// the zoomed widget geometry of design bounds and the default font.
// Internal to the report library; plain functions, any thread.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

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

}  // namespace tabulon::report::design
