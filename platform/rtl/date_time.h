// The framework's date-time value: days since 30 December 1899 as a double,
// the fraction being the time of day (for negative values the fraction's
// magnitude is the time). Conversion to and from calendar parts rounds to
// the millisecond. Pure functions except Now.
#pragma once

#include <QDateTime>

#include <cstdint>

namespace tabulon::vcl {

using TDateTime = double;

struct DateTimeParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
  int day_of_week = 7;  // 1 Sunday .. 7 Saturday
};

DateTimeParts DecodeDateTime(TDateTime value);
// Parts outside the calendar are carried over (month 13 is January of the
// next year); the framework's EncodeDate would refuse them instead.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

// The current local date and time.
TDateTime Now();
TDateTime FromQDateTime(const QDateTime& value);  // its local date and time
QDateTime ToQDateTime(TDateTime value);           // as local time

}  // namespace tabulon::vcl
