// Placement, stacking and label texts of wait boxes.
#include "services/gui/wait_layout.h"

#include <algorithm>

namespace tabulon::services {

// Turns plain numbers into a box's place and its label texts, touching no widget. WaitBoxOrigin
// gives the starting point and StackedWaitTop then only lowers its top; SameWaitSide groups the
// two positions that share WaitBoxOrigin's corner branch.
bool SameWaitSide(tWaitPosition a, tWaitPosition b) {
  if (a == b) return true;
  return a != tWaitPosition::wpCenter && b != tWaitPosition::wpCenter;
}

QPoint WaitBoxOrigin(tWaitPosition position, QSize box, const QRect& area) {
  if (position == tWaitPosition::wpCenter) {
    return {area.x() + (area.width() - box.width()) / 2, area.y() + (area.height() - box.height()) / 2};
  }
  return {area.x() + area.width() - box.width() - 10, area.y() + 10};
}

int StackedWaitTop(int top, const std::vector<QRect>& earlier) {
  // y + height is the first row below a box, one more than QRect::bottom(): a box 75 high at 10
  // gives 85.
  for (const QRect& r : earlier) top = std::max(top, r.y() + r.height());
  return top;
}

QString ElapsedText(int64_t elapsed_ms) {
  const int64_t seconds = std::max<int64_t>(elapsed_ms, 0) / 1000;
  const int64_t s = seconds % 60;
  const int64_t m = seconds / 60 % 60;
  // 3725000 ms gives 1, 2 and 5, so "1:02:05"; at exactly 24 hours all three are 0 and the text is
  // empty.
  const int64_t h = seconds / 3600 % 24;
  const auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s));
  if (m > 0) return QStringLiteral("%1:%2").arg(m).arg(two(s));
  return s == 0 ? QString() : QString::number(s);
}

QString StopNotice(int stopping_count) {
  if (stopping_count <= 0) return {};
  const QString start = stopping_count == 1 ? QStringLiteral("О") : QStringLiteral("Немедленная о");
  return start + QStringLiteral("становка ... ");
}

QString WaitPercentText(int position, int min, int max) {
  // std::max keeps the bounds ordered for std::clamp when max is below min; the 64-bit values keep
  // the subtraction and the multiplication by 100 from overflowing.
  const int64_t v = std::clamp<int64_t>(position, min, std::max(min, max));
  const int64_t range = std::max<int64_t>(int64_t{max} - min, 1);
  return QString::number((v - min) * 100 / range) + QLatin1Char('%');
}

}  // namespace tabulon::services
