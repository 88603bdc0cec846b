// Date and time formatting with the framework's format letters, and the
// Russian format settings of the program's locale (1049). Letters are
// case-insensitive:
//   c         short date, then the long time unless it is midnight
//   d dd      day;  ddd dddd  short / long day name;  ddddd dddddd  short / long date
//   m mm      month (minutes right after h or hh);  mmm mmmm  short / long month name
//   yy yyyy   year in two / four digits
//   h hh      hour (12-hour when an am/pm marker follows)
//   n nn      minute;  s ss  second;  z zzz  millisecond
//   t tt      short / long time
//   am/pm a/p ampm   the 12-hour markers ("am"/"pm" and "a"/"p" in the
//             letter case written; ampm the settings' texts)
//   /  :      date and time separators of the settings
//   '..' ".." literal text;  any other character as it is
// Pure functions of their arguments; thread-safe.
#pragma once

#include "platform/rtl/date_time.h"

#include <QChar>
#include <QString>

#include <array>

namespace tabulon::vcl {

struct TFormatSettings {
  QChar date_separator;
  QChar time_separator;
  QString short_date_format;
  QString long_date_format;
  QString short_time_format;
  QString long_time_format;
  QString time_am_string;
  QString time_pm_string;
  std::array<QString, 12> short_month_names;
  std::array<QString, 12> long_month_names;
  std::array<QString, 7> short_day_names;  // Sunday first
  std::array<QString, 7> long_day_names;
};

// The program's format settings: Russian, "dd.mm.yyyy", "h:nn:ss".
const TFormatSettings& DefaultFormatSettings();

// `value` formatted by `format`; an empty format means "c".
QString FormatDateTime(const QString& format, TDateTime value,
                       const TFormatSettings& settings = DefaultFormatSettings());

// `default_text` when `value` is 0; else FormatDateTime with the default
// settings, the date separator replaced by `date_separator` unless that is
// #0.
QString FormatDateTimeDef(const QString& format, const QString& default_text, QChar date_separator, TDateTime value);

}  // namespace tabulon::vcl
