// Date and time values of every date/time type read into and written from
// one form, a day number and the milliseconds of the day, with the range
// checks that keep every value convertible (through the calendar).
#pragma once

#include <cstdint>

namespace tabulon::engine::expr {

struct Moment {
  int32_t days = 0;
  int32_t ms = 0;
};

// The last day a time stamp's 16-bit year holds (31 December 32767).
[[nodiscard]] int32_t LastStampDay();

// False for a date-time that is NaN or beyond the day numbers an i32 holds,
// and for a time stamp whose month or day is out of range.
[[nodiscard]] bool ReadMoment(int32_t type, const uint8_t* p, Moment* out);
// False (value bytes zero) for a time stamp beyond the years it holds.
// Writes ResultWidth(type) bytes.
[[nodiscard]] bool WriteMoment(int32_t type, const Moment& m, uint8_t* out);

// A date-time split into days and milliseconds; false as ReadMoment.
[[nodiscard]] bool SplitChecked(double date_time, Moment* out);

}  // namespace tabulon::engine::expr
