// Date-time values and calendar parts.
#include "platform/rtl/date_time.h"

#include <QDate>

#include <cmath>

namespace tabulon::vcl {
namespace {
// Converts between day-count values and calendar parts, using Qt's calendar for the dates. Both
// directions count whole days from kEpoch and hold the time as milliseconds of a day.
// DecodeDateTime and EncodeDateTime treat negative values separately, because there the fraction's
// size is the time. The QDateTime conversions and Now are built on these two.
constexpr int64_t kMsPerDay = 86400000;
const QDate kEpoch(1899, 12, 30);
}  // namespace

DateTimeParts DecodeDateTime(TDateTime value) {
  int64_t days;
  int64_t ms;
  if (value >= 0) {
    // Rounding the total before splitting it lets a time just under midnight carry into the next
    // day instead of giving hour 24.
    const auto total = static_cast<int64_t>(std::llround(value * static_cast<double>(kMsPerDay)));
    days = total / kMsPerDay;
    ms = total % kMsPerDay;
  } else {
    // Truncating towards zero keeps the day whole: -1.25 gives day -1 and 0.25 of a day, which is
    // 29 December 1899, 06:00.
    days = static_cast<int64_t>(std::trunc(value));
    ms = static_cast<int64_t>(std::llround(std::fabs(value - static_cast<double>(days)) * kMsPerDay));
    if (ms >= kMsPerDay) {
      --days;
      ms -= kMsPerDay;
    }
  }
  const QDate date = kEpoch.addDays(days);
  DateTimeParts p;
  p.year = date.year();
  p.month = date.month();
  p.day = date.day();
  p.day_of_week = date.dayOfWeek() % 7 + 1;  // Qt: Monday 1 .. Sunday 7
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  return p;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  // Months below 1 need their own branch because integer division truncates towards zero. Month 13
  // gives one extra year and month 1; month 0 gives -1 and month 12.
  const int extra_years = (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
  const QDate first(year + extra_years, month - extra_years * 12, 1);
  // Counting from the first of the month lets the day overflow: 31 April becomes 1 May.
  const double days = static_cast<double>(kEpoch.daysTo(first) + (day - 1));
  const double time =
      (((static_cast<double>(hour) * 60 + minute) * 60 + second) * 1000 + msec) / static_cast<double>(kMsPerDay);
  // Before the epoch the time of day counts away from zero.
  return days >= 0 ? days + time : days - time;
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }

TDateTime FromQDateTime(const QDateTime& value) {
  const QDateTime local = value.toLocalTime();
  const QTime t = local.time();
  const QDate d = local.date();
  return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

QDateTime ToQDateTime(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

}  // namespace tabulon::vcl
