// Cursor values mapped to Qt cursor shapes; the screen cursor is kept as at
// most one override cursor of the application.
#include "platform/vcl/cursors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

namespace tabulon::vcl {
namespace {

TCursor g_screen_cursor = crDefault;

Qt::CursorShape ToShape(TCursor cursor) {
  switch (cursor) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

TCursor FromShape(Qt::CursorShape shape) {
  switch (shape) {
    case Qt::CrossCursor: return crCross;
    case Qt::IBeamCursor: return crIBeam;
    case Qt::SizeAllCursor: return crSizeAll;
    case Qt::WaitCursor: return crHourGlass;
    case Qt::ForbiddenCursor: return crNo;
    case Qt::BusyCursor: return crAppStart;
    case Qt::PointingHandCursor: return crHandPoint;
    default: return crArrow;
  }
}

}  // namespace

TCursor ScreenCursor() { return g_screen_cursor; }

void SetScreenCursor(TCursor cursor) {
  if (cursor == g_screen_cursor) return;
  const bool had = g_screen_cursor != crDefault;
  g_screen_cursor = cursor;
  if (cursor == crDefault) {
    if (had) QGuiApplication::restoreOverrideCursor();
  } else if (had) {
    QGuiApplication::changeOverrideCursor(QCursor(ToShape(cursor)));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(ToShape(cursor)));
  }
}

TCursor ControlCursor(const QWidget& control) {
  if (!control.testAttribute(Qt::WA_SetCursor)) return crDefault;
  return FromShape(control.cursor().shape());
}

void SetControlCursor(QWidget& control, TCursor cursor) {
  if (cursor == crDefault) control.unsetCursor();
  else control.setCursor(ToShape(cursor));
}

}  // namespace tabulon::vcl
