// The alert stack's positions and parking.
#include "services/core/alert_stack_layout.h"

#include <algorithm>

namespace tabulon::services {

std::vector<StackPlacement> LayoutAlertStack(const QRect& area, const std::vector<QRect>& wait_boxes,
                                             const std::vector<StackedAlert>& alerts) {
  // Results share the alerts' indexes, so a skipped alert still has an entry, with its times
  // copied and its timing kKeep.
  std::vector<StackPlacement> out(alerts.size());
  int top = area.y() + 10;
  for (const QRect& box : wait_boxes) top = std::max(top, box.y() + box.height());
  const int area_bottom = area.y() + area.height();
  for (size_t i = 0; i < alerts.size(); ++i) {
    const StackedAlert& a = alerts[i];
    StackPlacement& p = out[i];
    p.display_ms = a.display_ms;
    p.parked_ms = a.parked_ms;
    // A skipped alert does not advance top, so the next one takes its slot.
    if (!a.showing || a.closing || a.pinned_custom) continue;
    p.placed = true;
    p.position = QPoint(area.x() + area.width() - a.size.width() - 10, top);
    // Only the top edge counts: with the bottom at 1000, an alert starting at 990 still fits.
    if (top >= area_bottom) {
      // An alert already parked has a display time of 0, so a repeated layout does not overwrite
      // its parked time with 0.
      if (a.display_ms > 0) {
        p.timing = StackPlacement::Timing::kPark;
        p.parked_ms = a.display_ms;
        p.display_ms = 0;
      }
    } else if (a.parked_ms > 0) {
      p.timing = StackPlacement::Timing::kResume;
      p.display_ms = a.parked_ms;
    }
    top += a.size.height();
  }
  return out;
}

}  // namespace tabulon::services
