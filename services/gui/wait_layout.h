// The arithmetic of wait boxes apart from any window: where a box stands
// in its area, how boxes on the same side stack, the elapsed-time text,
// the stop notice and the percentage text. Pure; any thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace tabulon::services {

// Placement of a wait box: wpDefault behaves as wpEdge (top right).
enum class tWaitPosition : uint8_t { wpDefault, wpCenter, wpEdge };

// True when boxes at `a` and `b` stack on each other: equal positions, or
// one wpDefault and the other wpEdge.
[[nodiscard]] bool SameWaitSide(tWaitPosition a, tWaitPosition b);

// Where a box of `box` size stands in `area` before stacking. `area` is the
// parent's client rectangle (origin 0,0) for a box on a control, the work
// area in screen coordinates for a window. Edge boxes stand 10 pixels from
// the area's right and top edges; centred ones in the middle (integer
// halves).
[[nodiscard]] QPoint WaitBoxOrigin(tWaitPosition position, QSize box, const QRect& area);

// `top` pushed below every rectangle of the earlier boxes on the same side.
[[nodiscard]] int StackedWaitTop(int top, const std::vector<QRect>& earlier);

// The elapsed-time label's text: seconds under a minute ("7"), minutes and
// two-digit seconds under an hour ("1:05"), else hours of the time of day
// ("1:00:00"; they restart after 24 hours); "" while it would read "0".
[[nodiscard]] QString ElapsedText(int64_t elapsed_ms);

// The notice put before the second line while a stop is requested: ""
// with no request, "Остановка ... " after the first, "Немедленная
// остановка ... " after the second and later ones.
[[nodiscard]] QString StopNotice(int stopping_count);

// The percentage label: the position limited to [min, max], counted from
// min over a range of at least 1, in whole percent, followed by "%".
[[nodiscard]] QString WaitPercentText(int position, int min, int max);

}  // namespace tabulon::services
