// Values as cells: the tag scanner, locale-free number text, date serial
// numbers, and the package's escape of characters XML cannot hold.
#include "platform/workbook/workbook_values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tabulon::workbook {
namespace {

// Finds tags in cell text and turns values into what cells hold. ToCellValue picks a cell kind by
// the variant's type and gives dates and times as day counts. ToCellText gives the readable form
// for use amid other text and falls back on ToCellValue for types it does not format itself.
// Strings pass through EscapeCellText on both paths, so callers must not escape the results again.
// The functions keep no state between calls.
const QDate kSerialEpoch(1899, 12, 30);

// to_chars gives the shortest digits that read back as the same double, with a point in any
// locale: 0.1 stays 0.1. The longest such text has 24 characters, so the buffer suffices.
QString DoubleText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Serial numbers count a 29 February 1900 that never was: the days of
// January and February 1900 are one less than the days since the epoch.
const QDate kFirstDayAfterFalseLeapDay(1900, 3, 1);

// 1 January 1900 is 2 days after the epoch and gets serial 1; 28 February is 60 days after and
// gets 59; 1 March is 61 days after and keeps 61. Serial 60 is the false leap day and is not
// produced.
double DateSerial(const QDate& date) {
  const int64_t days = kSerialEpoch.daysTo(date);
  return static_cast<double>(date < kFirstDayAfterFalseLeapDay ? days - 1 : days);
}
// The divisor is the milliseconds in a day, so 18:00 gives 0.75.
double TimeFraction(const QTime& time) { return time.msecsSinceStartOfDay() / 86400000.0; }

bool IsHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

}  // namespace

// Spans come out in text order and do not overlap. In "a<#b<#C>" the first opening at 1 meets
// another at 4 and is passed over; the result is one span with start 4, length 4 and name C.
std::vector<TTagSpan> FindTags(const QString& text) {
  std::vector<TTagSpan> tags;
  qsizetype from = 0;
  for (;;) {
    const qsizetype start = text.indexOf(QStringLiteral("<#"), from);
    if (start < 0) break;
    qsizetype end = start + 2;
    while (end < text.size() && text[end] != u'>' && text[end] != u'<') ++end;
    // The scan met neither bracket up to the end, so no further tag can follow.
    if (end == text.size()) break;
    if (text[end] == u'<' || end == start + 2) {
      from = end;  // "<#" with no name, or another tag opening first
      continue;
    }
    tags.push_back(TTagSpan{start, end + 1 - start, text.mid(start + 2, end - start - 2)});
    from = end + 1;
  }
  return tags;
}

QString EscapeCellText(const QString& text) {
  // Most texts need nothing: they are returned as they are, not copied.
  const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    // This test is wider than the escapes below: a tab, a paired surrogate or a plain underscore
    // enters the loop and comes out unchanged.
    return u < 0x20 || u == u'_' || c.isSurrogate() || u >= 0xFFFE;
  });
  if (plain) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    const bool control = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
    // Surrogates are kept only as a high one directly followed by a low one; half a pair cannot be
    // encoded in XML and is escaped like a control character.
    const bool lone_surrogate = (c.isHighSurrogate() && !(i + 1 < text.size() && text[i + 1].isLowSurrogate())) ||
                                (c.isLowSurrogate() && !(i > 0 && text[i - 1].isHighSurrogate()));
    if (control || lone_surrogate) {
      out += QStringLiteral("_x") + QString::number(u, 16).toUpper().rightJustified(4, u'0') + u'_';
      continue;
    }
    // A literal "_x0041_" becomes "_x005F_x0041_", which a reader decodes back to the original
    // instead of to "A". Only the first underscore is consumed, so the last can still open another
    // such sequence.
    if (u == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) &&
        IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == u'_') {
      out += QStringLiteral("_x005F_");
      continue;
    }
    out += c;
  }
  return out;
}

TCellValue ToCellValue(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return TCellValue{TCellKind::Empty, QString()};
    case QMetaType::Bool:
      return TCellValue{TCellKind::Bool, value.toBool() ? QStringLiteral("1") : QStringLiteral("0")};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return TCellValue{TCellKind::Number, QString::number(value.toLongLong())};
    // Kept apart from the signed conversion, which cannot hold values above 2^63 - 1.
    case QMetaType::ULongLong: return TCellValue{TCellKind::Number, QString::number(value.toULongLong())};
    case QMetaType::Double:
    case QMetaType::Float: {
      const double number = value.toDouble();
      // A number cell cannot hold infinity or NaN, so they become an error cell.
      if (!std::isfinite(number)) return TCellValue{TCellKind::Error, QStringLiteral("#NUM!")};
      return TCellValue{TCellKind::Number, DoubleText(number)};
    }
    case QMetaType::QDate: {
      const QDate date = value.toDate();
      if (!date.isValid()) return TCellValue{TCellKind::Empty, QString()};
      return TCellValue{TCellKind::Number, DoubleText(DateSerial(date))};
    }
    case QMetaType::QDateTime: {
      const QDateTime moment = value.toDateTime();
      if (!moment.isValid()) return TCellValue{TCellKind::Empty, QString()};
      // Date and time are taken as the value states them, with no time zone conversion: noon on 1
      // January 2000 gives 36526.5.
      return TCellValue{TCellKind::Number, DoubleText(DateSerial(moment.date()) + TimeFraction(moment.time()))};
    }
    case QMetaType::QTime: {
      const QTime time = value.toTime();
      if (!time.isValid()) return TCellValue{TCellKind::Empty, QString()};
      return TCellValue{TCellKind::Number, DoubleText(TimeFraction(time))};
    }
    default:
      if (value.isNull()) return TCellValue{TCellKind::Empty, QString()};
      return TCellValue{TCellKind::Text, EscapeCellText(value.toString())};
  }
}

QString ToCellText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    default: break;
  }
  // Null values add nothing to the text, and a non-finite number adds #NUM!.
  return ToCellValue(value).text;
}

}  // namespace tabulon::workbook
