// The alert stack's layout without windows: placement at the top right,
// wait boxes above, skipped alerts, parking below the work area and the
// display time given back when an alert fits again.
#include "tests/services/qt_print.h"
#include "services/alert_kinds.h"
#include "services/alert_stack_layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace tabulon::services {
namespace {

// Checks the positions and timing that LayoutAlertStack returns for alerts given as plain values,
// then the caption, duration and height helpers for alert kinds. The stack tests build alerts 400
// wide with the helper here, change single flags where needed and pass them with a work area and
// the rectangles of the wait boxes. Placements come back in the order of the input, so each check
// uses the alert's own index. The tests share no state.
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
  // The area ends at x 1100; less the width of 400 and a margin of 10 that gives 690. The top is
  // 20 plus the same margin. Later tops add the heights without a gap: 30 + 76 = 106, then 106 +
  // 120 = 226.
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
  // The second wait box ends at 85 + 75 = 160, and the last alert starts right there. Had the
  // three skipped alerts taken room, it would start at 160 + 3 * 76 = 388.
  const auto out = LayoutAlertStack(area, {QRect(590, 10, 400, 75), QRect(590, 85, 400, 75)},
                                    {closing, hidden, moved_pin, Alert(90)});
  EXPECT_FALSE(out[0].placed);
  EXPECT_FALSE(out[1].placed);
  EXPECT_FALSE(out[2].placed);
  EXPECT_EQ(out[3].position, QPoint(590, 160));
}

TEST(AlertStackLayout, ParksBelowTheAreaAndResumesWhenItFits) {
  const QRect area(0, 0, 800, 600);
  // The second alert covers 510 to 610, so it crosses the bottom edge at 600 and still keeps its
  // timing. The third starts at 610, wholly outside the area.
  const auto parked = LayoutAlertStack(area, {}, {Alert(500), Alert(100, 10000), Alert(76, 0)});
  EXPECT_EQ(parked[1].position.y(), 510);
  EXPECT_EQ(parked[1].timing, StackPlacement::Timing::kKeep);
  EXPECT_EQ(parked[2].position.y(), 610);  // below the area's bottom
  EXPECT_EQ(parked[2].timing, StackPlacement::Timing::kKeep) << "a display time of 0 has nothing to park";
  const auto parked2 = LayoutAlertStack(area, {}, {Alert(500), Alert(100), Alert(76, 600000)});
  // Parking moves the whole display time into parked_ms and leaves 0 behind, so the time is not
  // spent while the alert is out of view.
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

TEST(AlertKinds, HeadersTimesAndSizes) {
  // A single space asks for the caption that belongs to the kind; information has none. Other
  // text, such as the file caption below, is used as it is.
  EXPECT_EQ(AlertHeaderText(" ", TMsgDlgType::mtError), QStringLiteral("Ошибка"));
  EXPECT_EQ(AlertHeaderText(" ", TMsgDlgType::mtWarning), QStringLiteral("Внимание"));
  EXPECT_EQ(AlertHeaderText(" ", TMsgDlgType::mtInformation), "");
  EXPECT_EQ(AlertHeaderText("", TMsgDlgType::mtWarning), "");
  EXPECT_EQ(AlertHeaderText("Файл", TMsgDlgType::mtError), "Файл");
  struct Case {
    int seconds;
    TMsgDlgType kind;
    int expected;
  };
  // -1 takes the time from the kind: 600 for errors, 60 for warnings and 10 for the others listed.
  // -2 gives 10 even for an error, while 0 and positive values pass unchanged.
  const Case cases[] = {
      {-1, TMsgDlgType::mtError, 600},       {-2, TMsgDlgType::mtError, 10},
      {-1, TMsgDlgType::mtWarning, 60},      {-1, TMsgDlgType::mtInformation, 10},
      {-1, TMsgDlgType::mtConfirmation, 10}, {-1, TMsgDlgType::mtCustom, 10},
      {0, TMsgDlgType::mtError, 0},          {7, TMsgDlgType::mtInformation, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(AlertSeconds(c.seconds, c.kind), c.expected) << c.seconds;
  EXPECT_EQ(AlertDisplayMs(10), 10000);
  // Milliseconds are clamped to the int range: 3'000'000 seconds would be 3'000'000'000 ms, above
  // 2'147'483'647.
  EXPECT_EQ(AlertDisplayMs(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
  EXPECT_EQ(AlertDisplayMs(3'000'000), std::numeric_limits<int>::max());
  EXPECT_EQ(AlertLookOf(TMsgDlgType::mtError).frame, QColor(255, 0, 0));
  EXPECT_FALSE(AlertLookOf(TMsgDlgType::mtCustom).icon.has_value());
  // One line of text gives the minimum height with or without a header;
  // no text makes it taller than the maximum.
  for (int header : {0, 13}) EXPECT_EQ(AlertHeight(header, AlertLabelHeight(13, header)), 76) << header;
  EXPECT_EQ(AlertHeight(13, AlertLabelHeight(5000, 13)), 500);
}

}  // namespace
}  // namespace tabulon::services
