// The layout of the alert stack, apart from any window: alerts oldest
// first, each placed at the right edge of the work area below the previous
// one (and below unparented wait boxes at the edge); an alert that falls
// below the work area is parked (its display time kept aside and set to 0,
// so it does not close unseen) and gets its display time back, counting
// from the start, whenever it fits again. Pure.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace tabulon::services {

struct StackedAlert {
  bool showing = true;         // shown and not closing
  bool closing = false;        // its closing animation runs
  bool pinned_custom = false;  // pinned and moved by the user
  QSize size;
  int display_ms = 0;
  int parked_ms = 0;  // 0 = not parked
};

struct StackPlacement {
  bool placed = false;  // false: the alert keeps its place
  QPoint position;
  enum class Timing { kKeep, kPark, kResume } timing = Timing::kKeep;
  int display_ms = 0;  // the display time after the layout
  int parked_ms = 0;   // the parked display time after the layout
};

// `wait_boxes`: the rectangles of unparented wait boxes at the edge,
// visible or not.
std::vector<StackPlacement> LayoutAlertStack(const QRect& area, const std::vector<QRect>& wait_boxes,
                                             const std::vector<StackedAlert>& alerts);

}  // namespace tabulon::services
