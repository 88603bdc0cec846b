// The control bar: bands in child order, dragged by the left button inside
// the bar only while AutoDrag is on.
#include "platform/vcl/control_bar.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// Bands are the bar's direct child widgets, listed in creation order; a child that is a window of
// its own is left out. The drag test sends real mouse events to a band and compares where it ends
// up.
TEST(ControlBar, BandsAreTheChildControlsInOrder) {
  TControlBar bar(nullptr, nullptr);
  auto* a = new QWidget(&bar);
  auto* b = new QWidget(&bar);
  auto* window = new QWidget(&bar, Qt::Window);
  (void)window;
  EXPECT_EQ(bar.Bands(), (std::vector<QWidget*>{a, b}));
  delete a;
  EXPECT_EQ(bar.Bands(), std::vector<QWidget*>{b});
}

TEST(ControlBar, LeftButtonDragsABandInsideTheBar) {
  struct Case {
    const char* what;
    bool auto_drag;
    Qt::MouseButton button;
    QPoint by;
    QPoint expected;
  };
  // The second case asks for (510, -40). The band is 100 wide in a bar of 400, so x stops at 300
  // and y at 0.
  const Case cases[] = {
      {"dragged", true, Qt::LeftButton, {30, 5}, {40, 15}},
      {"kept inside the bar", true, Qt::LeftButton, {500, -50}, {300, 0}},
      {"right button", true, Qt::RightButton, {30, 5}, {10, 10}},
      {"AutoDrag off", false, Qt::LeftButton, {30, 5}, {10, 10}},
  };
  for (const Case& c : cases) {
    TControlBar bar(nullptr, nullptr);
    bar.resize(400, 60);
    auto* band = new QWidget(&bar);
    band->setGeometry(10, 10, 100, 30);
    bar.SetAutoDrag(c.auto_drag);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QPoint grab(20, 10);
    // Positions are in the band's own coordinates.
    QTest::mousePress(band, c.button, {}, grab);
    QTest::mouseMove(band, grab + c.by);
    QTest::mouseRelease(band, c.button, {}, grab + c.by);
    EXPECT_EQ(band->pos(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tabulon::vcl
