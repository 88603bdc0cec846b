// Cursor values mapped to Qt cursor shapes or to the pictures of the
// screen's cursor list; the screen cursor is kept as at most one override
// cursor of the application.
#include "platform/vcl/cursors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

#include <map>

namespace tabulon::vcl {
namespace {

TCursor g_screen_cursor = crDefault;
// The number a control's cursor was set to: a picture of the list has no
// shape to read it back from.
constexpr char kControlCursorProperty[] = "tabulon_cursor";

std::map<TCursor, QCursor>& CursorList() {
  static std::map<TCursor, QCursor> list;
  return list;
}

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

QCursor CursorOf(TCursor cursor) {
  const auto it = CursorList().find(cursor);
  return it != CursorList().end() ? it->second : QCursor(ToShape(cursor));
}

}  // namespace

void AddScreenCursor(TCursor cursor, const QCursor& shape) { CursorList()[cursor] = shape; }

void RemoveScreenCursor(TCursor cursor) { CursorList().erase(cursor); }

bool HasScreenCursor(TCursor cursor) { return CursorList().contains(cursor); }

TCursor ScreenCursor() { return g_screen_cursor; }

void SetScreenCursor(TCursor cursor) {
  if (cursor == g_screen_cursor) return;
  const bool had = g_screen_cursor != crDefault;
  g_screen_cursor = cursor;
  if (cursor == crDefault) {
    if (had) QGuiApplication::restoreOverrideCursor();
  } else if (had) {
    QGuiApplication::changeOverrideCursor(CursorOf(cursor));
  } else {
    QGuiApplication::setOverrideCursor(CursorOf(cursor));
  }
}

TCursor ControlCursor(const QWidget& control) {
  if (!control.testAttribute(Qt::WA_SetCursor)) return crDefault;
  const QVariant number = control.property(kControlCursorProperty);
  if (number.isValid()) return static_cast<TCursor>(number.toInt());
  return FromShape(control.cursor().shape());
}

void SetControlCursor(QWidget& control, TCursor cursor) {
  if (cursor == crDefault) {
    control.unsetCursor();
    control.setProperty(kControlCursorProperty, QVariant());
    return;
  }
  control.setCursor(CursorOf(cursor));
  control.setProperty(kControlCursorProperty, CursorList().contains(cursor) ? QVariant(int{cursor}) : QVariant());
}

}  // namespace tabulon::vcl
