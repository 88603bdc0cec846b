// Reading and writing numeric values of every numeric type through one
// form: integers exactly (128 bits hold every i64 and u64), floats and
// BCD values in extended precision. Used by conversions, aggregates and
// function arguments.
#pragma once

#include <cstdint>

namespace tabulon::engine::expr {

__extension__ typedef __int128 Int128;

struct Number {
  bool integer = true;
  Int128 i = 0;
  long double f = 0;
};

// False for a BCD value that is not a number.
// `width` is the slot's bytes (BCD slots may hold fewer than 34).
[[nodiscard]] bool ReadNumber(int32_t type, const uint8_t* p, uint32_t width, Number* out);
[[nodiscard]] long double AsFloat(const Number& n);

// Writes `n` as `type` (BCD at the precision and scale given) into a slot
// of `width` bytes (at most ResultWidth(type) are written: a BCD slot may
// be shorter). False, with the value bytes zero, when it does not fit: an
// integer out of the type's range, a NaN or infinite float made an
// integer, a float beyond the float or single range, a BCD that cannot
// hold it.
[[nodiscard]] bool WriteNumber(int32_t type, const Number& n, int32_t precision, int32_t scale, uint8_t* out,
                               uint32_t width);

// The whole part of a float toward zero as an i64; false for NaN and values
// beyond the i64 range.
[[nodiscard]] bool TruncToInt64(long double value, int64_t* out);

}  // namespace tabulon::engine::expr
