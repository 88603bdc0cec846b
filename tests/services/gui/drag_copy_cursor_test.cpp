// The drag-copy cursor: present in the screen's cursor list while the shared
// services run, shown by its number on the screen and on a control, gone
// after they stop.
#include "services/gui/drag_copy_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "services/gui/services_startup.h"

namespace tabulon::services {
namespace {

TEST(DragCopyCursor, ListedUnderItsNumberWhileTheServicesRun) {
  ASSERT_FALSE(vcl::HasScreenCursor(crDragCopy));
  StartSharedServices();
  ASSERT_TRUE(vcl::HasScreenCursor(crDragCopy));

  vcl::SetScreenCursor(crDragCopy);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
  EXPECT_FALSE(QGuiApplication::overrideCursor()->pixmap().isNull());
  EXPECT_EQ(vcl::ScreenCursor(), crDragCopy);
  vcl::SetScreenCursor(vcl::crDefault);

  QWidget control;
  vcl::SetControlCursor(control, crDragCopy);
  EXPECT_EQ(vcl::ControlCursor(control), crDragCopy);
  EXPECT_EQ(control.cursor().shape(), Qt::BitmapCursor);
  vcl::SetControlCursor(control, vcl::crHandPoint);
  EXPECT_EQ(vcl::ControlCursor(control), vcl::crHandPoint);

  StopSharedServices();
  EXPECT_FALSE(vcl::HasScreenCursor(crDragCopy));
  vcl::SetControlCursor(control, crDragCopy);  // no longer listed: the arrow
  EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace tabulon::services
