// Date and time fields: slots read and written by the bound engine type.
#include "platform/db/date_time_fields.h"

#include <cstdlib>

#include "tabulon/engine/type_words.h"
#include "platform/db/value_text.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;

QString TwoDigits(int v) { return QString::number(v).rightJustified(2, u'0'); }

// Shows the time only when the hour, minute or second is nonzero, so a midnight stamp reads as a
// bare date. 7:04:09 on 5 March 2024 gives "05.03.2024 7:04:09". The fraction is not shown.
QString FormatStamp(const SqlTimeStamp& t, bool with_offset) {
  QString out = TwoDigits(t.day) + u'.' + TwoDigits(t.month) + u'.' + QString::number(t.year).rightJustified(4, u'0');
  if (t.hour != 0 || t.minute != 0 || t.second != 0) {
    out += u' ' + QString::number(t.hour) + u':' + TwoDigits(t.minute) + u':' + TwoDigits(t.second);
  }
  if (with_offset) {
    // Either part can carry the sign: minus half an hour is held as hour 0 and minute -30, so
    // testing the hour alone would print it as positive.
    const bool negative = t.offset_hour < 0 || t.offset_minute < 0;
    out += QStringLiteral(" %1%2:%3")
               .arg(QChar(negative ? u'-' : u'+'))
               .arg(TwoDigits(std::abs(t.offset_hour)), TwoDigits(std::abs(t.offset_minute)));
  }
  return out;
}

// Splits a trailing " +hh:mm" / " -hh:mm" off `text`; the offset in minutes.
int TakeOffset(QString& text) {
  const QString t = text.trimmed();
  if (t.size() < 6) return 0;
  const QStringView tail = QStringView(t).right(6);
  if ((tail[0] != u'+' && tail[0] != u'-') || tail[3] != u':') return 0;
  bool ok_h = false;
  bool ok_m = false;
  const int h = tail.mid(1, 2).toInt(&ok_h);
  const int m = tail.mid(4, 2).toInt(&ok_m);
  if (!ok_h || !ok_m || m > 59) return 0;
  // The text is cut only once every check has passed; on each earlier return the caller's text is
  // untouched and the offset is 0.
  text = t.left(t.size() - 6);
  // The sign applies to hours and minutes together: "-01:30" gives -90.
  return (tail[0] == u'-' ? -1 : 1) * (h * 60 + m);
}

}  // namespace

// A null value gives an empty text, the counterpart of SetAsString, which clears the field for
// blank text.
QString TDateTimeField::AsString() const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return {};
  switch (Desc().iFldType) {
    case e::kFldDate: return FormatDate(LoadValue<int32_t>(slot));
    case e::kFldTime: return FormatTime(LoadValue<int32_t>(slot));
    case e::kFldDateTime: return FormatStamp(LoadSqlTimeStamp(slot, false), false);
    case e::kFldDateTimeOffset: return FormatStamp(LoadSqlTimeStamp(slot, true), true);
    default: {
      const EngineDayTime s = SplitEngineDateTime(LoadValue<double>(slot));
      return FormatDateTime(s.day_number, s.ms);
    }
  }
}

// A null value gives 0, which is also the TDateTime of 30 December 1899, so the result alone
// cannot tell the two apart.
TDateTime TDateTimeField::AsDateTime() const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return 0;
  switch (Desc().iFldType) {
    case e::kFldDate: return EngineDateToDateTime(LoadValue<int32_t>(slot));
    case e::kFldTime: return EngineTimeToDateTime(LoadValue<int32_t>(slot));
    case e::kFldDateTime: return SqlTimeStampToDateTime(LoadSqlTimeStamp(slot, false));
    case e::kFldDateTimeOffset: return SqlTimeStampToDateTime(LoadSqlTimeStamp(slot, true));
    default: return EngineDateTimeToDateTime(LoadValue<double>(slot));
  }
}

void TDateTimeField::SetAsDateTime(TDateTime value) { WriteDayTime(SplitDateTime(value), 0); }

void TDateTimeField::SetAsString(const QString& value) {
  if (value.trimmed().isEmpty()) {
    Clear();
    return;
  }
  QString text = value;
  const int32_t type = Desc().iFldType;
  // The offset has to come off first, since the parser is asked for a date and optional time only.
  // Other types keep their text whole.
  const int offset = type == e::kFldDateTimeOffset ? TakeOffset(text) : 0;
  const TDateTimeText kind = type == e::kFldDate   ? TDateTimeText::DateOnly
                             : type == e::kFldTime ? TDateTimeText::TimeOnly
                                                   : TDateTimeText::DateAndOptionalTime;
  const auto parsed = ParseDateTime(text, kind);
  // Reports the text as the caller gave it, offset included. The call must not return, because the
  // next line dereferences the parsed value.
  if (!parsed) ConversionError(value, type == e::kFldDate ? "date" : type == e::kFldTime ? "time" : "date and time");
  WriteDayTime(*parsed, offset);
}

void TDateTimeField::WriteDayTime(const EngineDayTime& v, int offset_minutes) {
  // Sized for the largest form, the 20-byte stamp with offset; the other types fill only its
  // start.
  uint8_t buffer[20] = {};
  switch (Desc().iFldType) {
    // A date keeps only the day and a time only the milliseconds; the other half of the value is
    // dropped.
    case e::kFldDate: StoreValue(buffer, static_cast<int32_t>(v.day_number)); break;
    case e::kFldTime: StoreValue(buffer, v.ms); break;
    case e::kFldDateTime:
    case e::kFldDateTimeOffset: {
      SqlTimeStamp t = SqlTimeStampFromDayTime(v);
      // Division and remainder both truncate toward zero, so the parts never have opposite signs:
      // -90 minutes becomes hour -1 and minute -30, the form FormatStamp expects.
      t.offset_hour = static_cast<int16_t>(offset_minutes / 60);
      t.offset_minute = static_cast<int16_t>(offset_minutes % 60);
      StoreSqlTimeStamp(buffer, t, Desc().iFldType == e::kFldDateTimeOffset);
      break;
    }
    // Day number and time become one count of milliseconds: day 2 at one second past midnight is
    // 172,801,000.
    default: StoreValue(buffer, static_cast<double>(v.day_number) * static_cast<double>(kMsPerDay) + v.ms); break;
  }
  WriteValue(buffer);
}

}  // namespace tabulon::db
