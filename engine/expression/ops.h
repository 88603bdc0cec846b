// The evaluator's operations by family, as the compiler picks them: each
// selector gives the operation for an operator code and operand types, or
// null when the family has none.
#pragma once

#include <cstdint>

#include "engine/expression/compiled.h"

namespace tabulon::engine::expr {

// Comparisons (3-8) of booleans and numbers and arithmetic (16-19) of
// i16, i32, i64, float and single.
[[nodiscard]] OpFn NumberOp(uint32_t op, int32_t type);

// Comparisons of dates, times, date-times and time stamps (both of
// `left`), their differences, and adding or subtracting a float
// (`right` 7).
[[nodiscard]] OpFn DateOp(uint32_t op, int32_t left, int32_t right);

// ANSI string comparisons, concatenation (16) and like (30).
[[nodiscard]] OpFn AnsiOp(uint32_t op);
// UTF-16 string comparisons, concatenation and like.
[[nodiscard]] OpFn Utf16Op(uint32_t op);
// Like over a blob field: UTF-16 matching for "WideText" blobs.
[[nodiscard]] OpFn BlobLikeOp(bool wide_text);

// Fixed bytes (9): equal and not equal.
[[nodiscard]] OpFn BytesOp(uint32_t op);
// and, or, not, is blank, is not blank.
[[nodiscard]] OpFn LogicOp(uint32_t op);
// Assign: the left value, already of the result's type, cut to its width.
[[nodiscard]] OpFn AssignOp(int32_t type);
// In over a list or an array constant (Node::aux names the InSet).
[[nodiscard]] OpFn InOp(int32_t type);

// Conversions between numeric types, between date/time types and between
// ANSI and UTF-16 strings; null when there is none.
[[nodiscard]] OpFn ConversionOp(int32_t from, int32_t to);

enum class Function : uint8_t {
  kUpper,
  kLower,
  kTrim,
  kTrimLeft,
  kTrimRight,
  kSubstring,
  kYear,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kDate,
  kTime,
  kGetDate,
  kGetSqlDate,
  kGetSqlDateOffset,
};
// The operation of a scalar function over a first argument of `type`.
[[nodiscard]] OpFn FunctionOp(Function function, int32_t type);

// The local date and time of the clock set by SetExpressionClock (the
// system's without one).
[[nodiscard]] LocalDateTime ReadExpressionClock();

// Aggregate call nodes in modes 1 (add) and 2 (remove); `records` is the
// number of records added to the group before this one.
void Accumulate(const Node& node, Frame& frame, int mode, uint32_t records);
// Resets an aggregate's state for the first record of a group.
void ResetAggregate(const Node& node, Frame& frame);

}  // namespace tabulon::engine::expr
