// The framework's cursor values, the screen's list of cursors the program
// adds under numbers of its own, and the two places a cursor is set: the
// screen (one cursor for the whole application, shown over every window;
// Qt's override cursor) and a single control. GUI thread only.
#pragma once

#include <cstdint>

class QCursor;
class QWidget;

namespace tabulon::vcl {

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHandPoint = -21;

// The screen's cursor list: AddScreenCursor puts `shape` under `cursor`
// (replacing one there), RemoveScreenCursor takes it out (a screen or
// control showing it falls back to the arrow the next time it is set).
// Setting a number of the list shows its picture.
void AddScreenCursor(TCursor cursor, const QCursor& shape);
void RemoveScreenCursor(TCursor cursor);
[[nodiscard]] bool HasScreenCursor(TCursor cursor);

// The screen cursor: crDefault while no application-wide cursor is set.
TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

// A control's own cursor: crDefault when it has none set.
TCursor ControlCursor(const QWidget& control);
void SetControlCursor(QWidget& control, TCursor cursor);

}  // namespace tabulon::vcl
