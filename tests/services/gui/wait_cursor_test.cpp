// The wait cursor: nested guards on the screen and on a control, freed in
// and out of order, never leave the hourglass on.
#include "services/gui/wait_cursor.h"
#include "tests/support/qt/qt_print.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::services {
namespace {

using vcl::crDefault;
using vcl::crHandPoint;
using vcl::crHourGlass;

// Reads the cursor of the screen or of a widget while wait guards come and go. Here the inner
// guard remembers the hourglass, not the default, so ending it leaves the outer wait showing.
TEST(WaitCursor, NestedScreenGuardsInReverseOrder) {
  ASSERT_EQ(vcl::ScreenCursor(), crDefault);
  {
    TWaitCursor outer;
    EXPECT_EQ(vcl::ScreenCursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      TWaitCursor inner;
      EXPECT_EQ(inner.OldCursor(), crHourGlass);
    }
    EXPECT_EQ(vcl::ScreenCursor(), crHourGlass);
  }
  EXPECT_EQ(vcl::ScreenCursor(), crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// If each guard simply put back the cursor it had saved, the hand would return at first.reset()
// and the hourglass would stay at the end, since second had saved one.
TEST(WaitCursor, GuardsFreedOutOfOrderRestoreTheFirstCursor) {
  vcl::SetScreenCursor(crHandPoint);
  auto first = std::make_unique<TWaitCursor>();
  auto second = std::make_unique<TWaitCursor>();
  auto third = std::make_unique<TWaitCursor>();
  first.reset();
  EXPECT_EQ(vcl::ScreenCursor(), crHourGlass) << "others still wait";
  third.reset();
  EXPECT_EQ(vcl::ScreenCursor(), crHourGlass);
  second.reset();
  EXPECT_EQ(vcl::ScreenCursor(), crHandPoint);
  vcl::SetScreenCursor(crDefault);
}

TEST(WaitCursor, ControlGuardsKeepTheControlsOwnCursor) {
  QWidget window;
  QWidget control(&window);
  control.setCursor(Qt::IBeamCursor);
  QWidget other(&window);
  {
    TWaitCursor a(&control);
    TWaitCursor b(&other);
    TWaitCursor c(&control);
    EXPECT_EQ(control.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(other.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(vcl::ScreenCursor(), crDefault) << "the screen is not touched";
  }
  EXPECT_EQ(control.cursor().shape(), Qt::IBeamCursor);
  // A widget without a cursor of its own must go back to inheriting one; an explicit arrow would
  // leave this attribute set.
  EXPECT_FALSE(other.testAttribute(Qt::WA_SetCursor));
}

// The guard outlives its control, so Owner() must turn null and the guard's destructor has no
// widget left to restore.
TEST(WaitCursor, ControlFreedBeforeItsGuard) {
  auto control = std::make_unique<QWidget>();
  TWaitCursor guard(control.get());
  control.reset();
  EXPECT_EQ(guard.Owner(), nullptr);
}

}  // namespace
}  // namespace tabulon::services
