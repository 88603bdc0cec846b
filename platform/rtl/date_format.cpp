// The date-time formatter: one pass over the format, expanding the
// framework's letters.
#include "platform/rtl/date_format.h"

namespace tabulon::vcl {
namespace {

QString Digits(int value, int width) {
  QString s = QString::number(value);  // plain digits, no locale involved
  while (s.size() < width) s.prepend(u'0');
  // The width is only a minimum: 7 at width 2 gives "07", while 45 at width 1 stays "45".
  return s;
}

// True when an am/pm marker follows `from` in the format (outside quotes).
bool HasAmPmMarker(const QString& f, qsizetype from) {
  for (qsizetype i = from; i < f.size(); ++i) {
    const QChar c = f[i];
    if (c == u'\'' || c == u'"') {
      // Quoted text is jumped over whole, so a marker inside quotes does not switch the hour to
      // 12-hour form. An unclosed quote takes the rest of the format, so no marker can follow it.
      const qsizetype end = f.indexOf(c, i + 1);
      if (end < 0) return false;
      i = end;
      continue;
    }
    const QStringView rest = QStringView(f).mid(i);
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
        rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

class Formatter {
 public:
  Formatter(const vcl::DateTimeParts& p, const TFormatSettings& s) : p_(p), s_(s) {}

  void Append(const QString& f, int depth) {
    // Depth 0 is the caller's format, so two nested levels still expand. Dropping the third ends
    // the recursion when a settings format refers to itself, such as a short date format that
    // contains "c".
    if (depth > 2) return;  // the settings' own formats nest at most once
    QChar last_token;
    qsizetype i = 0;
    while (i < f.size()) {
      const QChar c = f[i];
      QChar token = c.toUpper();
      if (token.unicode() >= u'A' && token.unicode() <= u'Z') {
        // An M run means minutes when the last letter run was H. Separators leave last_token
        // alone, so "h:mm" works too. last_token then becomes N, so the next M run is a month
        // again.
        if (token == u'M' && last_token == u'H') token = u'N';
        last_token = token;
      }
      const qsizetype count = Run(f, i);
      switch (token.unicode()) {
        case u'C':
          Append(s_.short_date_format, depth + 1);
          // Milliseconds are not tested, so a value half a second past midnight gives the date
          // alone.
          if (p_.hour != 0 || p_.minute != 0 || p_.second != 0) {
            out_ += u' ';
            Append(s_.long_time_format, depth + 1);
          }
          i += count;
          break;
        // One or two letters give the number, three or four a day name, five the short date and
        // more the long date. day_of_week starts at 1 for Sunday, so subtracting 1 fits the name
        // arrays.
        case u'D':
          if (count <= 2) out_ += Digits(p_.day, static_cast<int>(count));
          else if (count == 3) out_ += s_.short_day_names[p_.day_of_week - 1];
          else if (count == 4) out_ += s_.long_day_names[p_.day_of_week - 1];
          else if (count == 5) Append(s_.short_date_format, depth + 1);
          else Append(s_.long_date_format, depth + 1);
          i += count;
          break;
        case u'M':
          if (count <= 2) out_ += Digits(p_.month, static_cast<int>(count));
          else if (count == 3) out_ += s_.short_month_names[p_.month - 1];
          else out_ += s_.long_month_names[p_.month - 1];
          i += count;
          break;
        case u'Y':
          // Two digits come from the remainder: 2005 gives "05" for "yy" and "2005" for "yyyy".
          // Three letters count as four.
          out_ += count <= 2 ? Digits(p_.year % 100, 2) : Digits(p_.year, 4);
          i += count;
          break;
        case u'H': {
          int hour = p_.hour;
          // The search covers only the format being expanded: a marker after "t" in the caller's
          // format does not reach the hour inside the nested time format.
          if (HasAmPmMarker(f, i + count)) {
            // Hours 0 and 12 both leave remainder 0 and are shown as 12; 15 becomes 3.
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          out_ += Digits(hour, count == 1 ? 1 : 2);
          i += count;
          break;
        }
        case u'N':
          out_ += Digits(p_.minute, count == 1 ? 1 : 2);
          i += count;
          break;
        case u'S':
          out_ += Digits(p_.second, count == 1 ? 1 : 2);
          i += count;
          break;
        case u'Z':
          // Millisecond 7 gives "7" for "z" and "007" for two or more letters.
          out_ += Digits(p_.msec, count == 1 ? 1 : 3);
          i += count;
          break;
        case u'T':
          Append(count == 1 ? s_.short_time_format : s_.long_time_format, depth + 1);
          i += count;
          break;
        case u'A': i += AppendAmPm(f, i); break;
        case u'/':
          out_ += s_.date_separator;
          ++i;
          break;
        case u':':
          out_ += s_.time_separator;
          ++i;
          break;
        case u'\'':
        case u'"': {
          const qsizetype end = f.indexOf(c, i + 1);
          // Without a closing quote, the rest of the format is literal text and the pass ends.
          if (end < 0) {
            out_ += QStringView(f).mid(i + 1);
            i = f.size();
          } else {
            // Only the same kind of quote closes the text, so double quotes can enclose a single
            // one. Two equal quotes in a row add nothing.
            out_ += QStringView(f).mid(i + 1, end - i - 1);
            i = end + 1;
          }
          break;
        }
        default:
          // Copies c rather than the upper-cased token, so a letter without a meaning keeps its
          // case.
          out_ += c;
          ++i;
          break;
      }
    }
  }

  const QString& Result() const { return out_; }

 private:
  // Number of equal letters (any case) starting at i; 1 for other characters.
  static qsizetype Run(const QString& f, qsizetype i) {
    const QChar c = f[i].toUpper();
    // Separators and quotes are taken one at a time, so "//" gives two separators.
    if (!(c.unicode() >= u'A' && c.unicode() <= u'Z')) return 1;
    qsizetype n = 1;
    while (i + n < f.size() && f[i + n].toUpper() == c) ++n;
    return n;
  }

  // The am/pm marker at i; returns the characters used. An "a" that starts
  // no marker is copied as it is.
  qsizetype AppendAmPm(const QString& f, qsizetype i) {
    const QStringView rest = QStringView(f).mid(i);
    const bool pm = p_.hour >= 12;
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
      // The word is cut from the format itself, which keeps its letter case: "AM/PM" at 15:00
      // gives "PM".
      const QStringView word = pm ? rest.mid(3, 2) : rest.mid(0, 2);
      out_ += word;
      return 5;
    }
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
      out_ += pm ? rest[2] : rest[0];
      return 3;
    }
    if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
      out_ += pm ? s_.time_pm_string : s_.time_am_string;
      return 4;
    }
    out_ += f[i];
    return 1;
  }

  const vcl::DateTimeParts p_;
  // Held by reference, so the settings must outlive the formatter.
  const TFormatSettings& s_;
  QString out_;
};

TFormatSettings MakeRussianSettings() {
  TFormatSettings s;
  s.date_separator = u'.';
  s.time_separator = u':';
  // Each slash stands for date_separator, so 5 March 2024 gives "05.03.2024", and replacing the
  // separator changes the date without touching this format.
  s.short_date_format = QStringLiteral("dd/mm/yyyy");
  s.long_date_format = QStringLiteral("d mmmm yyyy 'г.'");
  s.short_time_format = QStringLiteral("h:nn");
  s.long_time_format = QStringLiteral("h:nn:ss");
  s.short_month_names = {QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"), QStringLiteral("апр"),
                         QStringLiteral("май"), QStringLiteral("июн"), QStringLiteral("июл"), QStringLiteral("авг"),
                         QStringLiteral("сен"), QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
  s.long_month_names = {QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                        QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                        QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                        QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
  s.short_day_names = {QStringLiteral("Вс"), QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
                       QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб")};
  s.long_day_names = {QStringLiteral("воскресенье"), QStringLiteral("понедельник"), QStringLiteral("вторник"),
                      QStringLiteral("среда"),       QStringLiteral("четверг"),     QStringLiteral("пятница"),
                      QStringLiteral("суббота")};
  return s;
}

}  // namespace

const TFormatSettings& DefaultFormatSettings() {
  // A local static is initialised once even when threads call at the same time; later calls share
  // the same object.
  static const TFormatSettings settings = MakeRussianSettings();
  return settings;
}

QString FormatDateTime(const QString& format, vcl::TDateTime value, const TFormatSettings& settings) {
  Formatter f(vcl::DecodeDateTime(value), settings);
  f.Append(format.isEmpty() ? QStringLiteral("c") : format, 0);
  return f.Result();
}

QString FormatDateTimeDef(const QString& format, const QString& default_text, QChar date_separator,
                          vcl::TDateTime value) {
  // Only an exact 0 counts as no date; 0.5, noon on the epoch day, is still formatted.
  if (value == 0) return default_text;
  if (date_separator.unicode() == 0) return FormatDateTime(format, value);
  // Works on a copy, since the default settings are shared by all callers. The new separator shows
  // only where the format has "/" or a settings date that uses it.
  TFormatSettings settings = DefaultFormatSettings();
  settings.date_separator = date_separator;
  return FormatDateTime(format, value, settings);
}

}  // namespace tabulon::vcl
