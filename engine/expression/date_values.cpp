// Date/time values through day numbers and milliseconds of the day.
#include "engine/expression/date_values.h"

#include <cmath>
#include <cstring>

#include "engine/expression/compiled.h"
#include "engine/expression/value_types.h"
#include "engine/text/calendar.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::expr {

// Converts stored date and time values to a day number plus milliseconds and back. ReadMoment
// takes the i32 types directly and sends the others through a double of milliseconds to
// SplitChecked, while WriteMoment rebuilds that double as days times kMsPerDay plus ms.
// LastStampDay supplies the upper bound for stamps, worked out once and kept in a static.
int32_t LastStampDay() {
  static const int32_t last = DateToDayNumber(12, 31, 32767);
  return last;
}

bool SplitChecked(double date_time, Moment* out) {
  const double days = std::trunc(date_time / static_cast<double>(kMsPerDay));
  // Written as a negated less-than so that NaN, for which the comparison is false, is refused
  // along with infinities.
  if (!(std::fabs(days) < 2147483646.0)) return false;
  SplitDateTime(date_time, &out->days, &out->ms);
  return true;
}

bool ReadMoment(int32_t type, const uint8_t* p, Moment* out) {
  *out = Moment{};
  switch (type) {
    // A part the type lacks stays 0 from the reset above: a date has ms 0 and a time has days 0.
    case kFldDate: out->days = Load<int32_t>(p); return true;
    case kFldTime: out->ms = Load<int32_t>(p); return true;
    case kFldTimeStamp: return SplitChecked(Load<double>(p), out);
    case kFldDateTime:
    case kFldDateTimeOffset: {
      SqlTimeStamp stamp;
      std::memcpy(&stamp, p, sizeof stamp);
      double date_time = 0;
      return SqlTimeStampToDateTime(stamp, &date_time) && SplitChecked(date_time, out);
    }
    default: return false;
  }
}

bool WriteMoment(int32_t type, const Moment& m, uint8_t* out) {
  switch (type) {
    case kFldDate: Store<int32_t>(out, m.days); return true;
    case kFldTime: Store<int32_t>(out, m.ms); return true;
    case kFldTimeStamp:
      Store<double>(out, static_cast<double>(m.days) * static_cast<double>(kMsPerDay) + m.ms);
      return true;
    case kFldDateTime:
    case kFldDateTimeOffset: {
      // Breaking out leads to the zero fill below, which unknown types reach too.
      if (m.days < 0 || m.days > LastStampDay()) break;
      const double date_time = static_cast<double>(m.days) * static_cast<double>(kMsPerDay) + m.ms;
      if (type == kFldDateTime) {
        const SqlTimeStamp stamp = DateTimeToSqlTimeStamp(date_time);
        std::memcpy(out, &stamp, sizeof stamp);
      } else {
        const SqlTimeStampOffset stamp = DateTimeToSqlTimeStampOffset(date_time);
        std::memcpy(out, &stamp, sizeof stamp);
      }
      return true;
    }
    default: break;
  }
  std::memset(out, 0, ResultWidth(type));
  return false;
}

}  // namespace tabulon::engine::expr
