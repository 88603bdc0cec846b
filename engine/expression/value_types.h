// Engine field types as the expression compiler and evaluator see them:
// their families (numeric, date/time, strings), the bytes a value of each
// fixed-size type occupies and the width of an intermediate result.
// Pure functions.
#pragma once

#include <cstdint>

namespace tabulon::engine::expr {

// i16, i32, float, BCD, u16, u32, i64, u64, FMT BCD, single, i8, u8.
[[nodiscard]] bool IsNumeric(int32_t type);
[[nodiscard]] bool IsBcd(int32_t type);
// The integer types among the numeric ones.
[[nodiscard]] bool IsInteger(int32_t type);
// Date, time, date-time, SQL time stamp, SQL time stamp with offset.
[[nodiscard]] bool IsDateTime(int32_t type);
[[nodiscard]] bool IsString(int32_t type);

// The bytes a value of a fixed-size type occupies (i8 and u8: 1; BCD: its
// precision and scale bytes, the least a slot may have); 0 for the types
// whose width is their own (strings, fixed bytes) and for types no
// expression operation reads (blob ids count: 4).
[[nodiscard]] uint32_t FixedValueSize(int32_t type);

// The types a constant may have.
[[nodiscard]] bool IsConstantType(int32_t type);

// The width of an intermediate result of a fixed-size type (BCD: 34).
[[nodiscard]] uint32_t ResultWidth(int32_t type);

}  // namespace tabulon::engine::expr
