// The texts of field values, in one fixed form that never depends on the C
// library's or Qt's locale: the Russian defaults of the program's locale.
//   numbers    decimal separator ",", no thousands separator; floats with
//              up to 15 significant digits (7 for single floats), without
//              trailing zeros, in exponent form ("1,5E20", "1E-7") when the
//              exponent is below -4 or at least the digit count
//   dates      "dd.mm.yyyy"
//   times      "h:nn:ss" (hour without a leading zero)
//   date-times the date, a blank and the time; the time is left out when
//              it is midnight (milliseconds ignored)
// Reading accepts "," or "." as decimal separator, "." "/" or "-" between
// date parts and an optional ".zzz" after the seconds. Pure functions;
// thread-safe.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

#include "platform/db/engine_values.h"

namespace tabulon::db {

inline constexpr QChar kDecimalSeparator = u',';

QString FormatInteger(int64_t value);
QString FormatUnsigned(uint64_t value);
// General form with at most `significant_digits` digits (see above).
QString FormatFloat(double value, int significant_digits = 15);
// Fixed form with exactly `decimals` decimals.
QString FormatFixed(double value, int decimals);
QString FormatDate(int64_t engine_day);
QString FormatTime(int32_t ms);
QString FormatDateTime(int64_t engine_day, int32_t ms);
// The bytes as upper-case hexadecimal digits, two per byte.
QString FormatHex(QByteArrayView bytes);

// Text of ANSI string and memo values in `code_page` (65001: UTF-8), and
// back. Decoding takes text that is valid UTF-8 as UTF-8 whatever the code
// page (and other text of a UTF-8 dataset in the system code page);
// encoding writes the code page, unmappable characters as "?".
QString DecodeAnsi(QByteArrayView bytes, uint32_t code_page);
QByteArray EncodeAnsi(const QString& text, uint32_t code_page);

// Which parts a date-time text must hold.
enum class TDateTimeText : uint8_t { DateOnly, TimeOnly, DateAndOptionalTime };

std::optional<int64_t> ParseInteger(QStringView text);
std::optional<double> ParseFloat(QStringView text);
// The text as engine day number and milliseconds of the day; nothing when it
// is not a valid date or time of the asked kind. Years of one or two digits
// fall in 1950..2049.
std::optional<EngineDayTime> ParseDateTime(QStringView text, TDateTimeText kind);

}  // namespace tabulon::db
