// The alert stack's layout without windows: placement at the top right,
// wait boxes above, skipped alerts, parking below the work area and the
// display time given back when an alert fits again.
#include "services/core/alert_stack_layout.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::services {
namespace {

StackedAlert Alert(int height, int display_ms = 10000, int parked_ms = 0) {
  StackedAlert a;
  a.size = QSize(400, height);
  a.display_ms = display_ms;
  a.parked_ms = parked_ms;
  return a;
}

TEST(AlertStackLayout, TopRightOneBelowTheOther) {
  const QRect area(100, 20, 1000, 700);
  const auto out = LayoutAlertStack(area, {}, {Alert(76), Alert(120), Alert(76)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].position, QPoint(100 + 1000 - 400 - 10, 30));
  EXPECT_EQ(out[1].position, QPoint(690, 106));
  EXPECT_EQ(out[2].position, QPoint(690, 226));
  for (const auto& p : out) EXPECT_EQ(p.timing, StackPlacement::Timing::kKeep);
}

TEST(AlertStackLayout, WaitBoxesPushDownAndSkippedAlertsTakeNoRoom) {
  const QRect area(0, 0, 1000, 700);
  StackedAlert closing = Alert(76);
  closing.closing = true;
  StackedAlert hidden = Alert(76);
  hidden.showing = false;
  StackedAlert moved_pin = Alert(76, 0);
  moved_pin.pinned_custom = true;
  const auto out = LayoutAlertStack(area, {QRect(590, 10, 400, 75), QRect(590, 85, 400, 75)},
                                    {closing, hidden, moved_pin, Alert(90)});
  EXPECT_FALSE(out[0].placed);
  EXPECT_FALSE(out[1].placed);
  EXPECT_FALSE(out[2].placed);
  EXPECT_EQ(out[3].position, QPoint(590, 160));
}

TEST(AlertStackLayout, ParksBelowTheAreaAndResumesWhenItFits) {
  const QRect area(0, 0, 800, 600);
  const auto parked = LayoutAlertStack(area, {}, {Alert(500), Alert(100, 10000), Alert(76, 0)});
  EXPECT_EQ(parked[1].position.y(), 510);
  EXPECT_EQ(parked[1].timing, StackPlacement::Timing::kKeep);
  EXPECT_EQ(parked[2].position.y(), 610);  // below the area's bottom
  EXPECT_EQ(parked[2].timing, StackPlacement::Timing::kKeep) << "a display time of 0 has nothing to park";
  const auto parked2 = LayoutAlertStack(area, {}, {Alert(500), Alert(100), Alert(76, 600000)});
  EXPECT_EQ(parked2[2].timing, StackPlacement::Timing::kPark);
  EXPECT_EQ(parked2[2].display_ms, 0);
  EXPECT_EQ(parked2[2].parked_ms, 600000);
  // The first alert closed: the parked one fits and gets its time back.
  const auto resumed = LayoutAlertStack(area, {}, {Alert(100), Alert(76, 0, 600000)});
  EXPECT_EQ(resumed[1].position.y(), 110);
  EXPECT_EQ(resumed[1].timing, StackPlacement::Timing::kResume);
  EXPECT_EQ(resumed[1].display_ms, 600000);
  EXPECT_EQ(resumed[1].parked_ms, 600000) << "the parked value is kept";
}

}  // namespace
}  // namespace tabulon::services
