// The compiled-expression block: the bytes the platform's expression parser
// writes and the engine's expression compiler reads, for filters, locate
// conditions, record and field constraints, default values and aggregates.
// One layout shared by writer and reader; all numbers little-endian, packed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabulon::engine::expr_block {

// Expression kinds: the first argument of the compiler. Constraints and
// defaults start with the constraint header; the others with the tree block.
enum Kind : uint32_t {
  kKindFilter = 0,  // also locate conditions and aggregates
  kKindConstraint = 1,
  kKindDefault = 2,
};

// Constraint header: u32 message length n, u32 field number (0 for a record
// constraint), u8 required flag, n message bytes (code-page text), then the
// tree block.
inline constexpr size_t kHeaderMessageLengthAt = 0;
inline constexpr size_t kHeaderFieldAt = 4;
inline constexpr size_t kHeaderRequiredAt = 8;
inline constexpr size_t kHeaderMessageAt = 9;
// The longest message kept from a header, in characters.
inline constexpr size_t kMaxMessageChars = 126;

// Tree block: 6 bytes the engine does not read, u16 start of the node area,
// u16 start of the literal pool (both from the start of the tree block).
// The first node of the node area is the root. Node references are u16
// offsets from the start of the node area; literal references u16 offsets
// from the start of the literal pool.
inline constexpr size_t kTreeNodeAreaAt = 6;
inline constexpr size_t kTreeLiteralPoolAt = 8;
inline constexpr size_t kTreeHeaderSize = 10;

// Every node starts with a u32 node class and a u32 operator code.
inline constexpr size_t kNodeClassAt = 0;
inline constexpr size_t kNodeOperatorAt = 4;
inline constexpr size_t kNodeFieldsAt = 8;

// Binary nodes of this class carry the comparison options (u16
// case-insensitive flag, u16 partial length) before their operands.
inline constexpr uint32_t kClassCompareOptions = 3;

enum Operator : uint32_t {
  kOpIsBlank = 1,     // u16 operand
  kOpIsNotBlank = 2,  // u16 operand
  kOpEqual = 3,       // binary
  kOpNotEqual = 4,
  kOpGreater = 5,
  kOpLess = 6,
  kOpGreaterOrEqual = 7,
  kOpLessOrEqual = 8,
  kOpNot = 9,  // u16 operand
  kOpAnd = 10,
  kOpOr = 11,
  kOpField = 13,     // u16 (not read), u16 literal offset of the NUL-terminated name
  kOpConstant = 14,  // u16 field type, u16 size, u16 literal offset of the value
  kOpAdd = 16,
  kOpSubtract = 17,
  kOpMultiply = 18,
  kOpDivide = 19,
  kOpLike = 30,
  kOpIn = 31,             // u16 left, u16 right: an array constant or the first list element
  kOpArrayConstant = 32,  // u16 field type, u16 total size, u16 element width, u16 count, u16 literal offset
  kOpFunction = 35,       // u16 literal offset of the name, u16 first argument (list element; 0 none)
  kOpListElement = 36,    // u16 value node, u16 next list element (0 last)
  kOpAssign = 37,         // binary: (value, field) for defaults
};

// The deepest tree the compiler accepts (nodes from the root to a leaf).
inline constexpr int kMaxDepth = 256;

}  // namespace tabulon::engine::expr_block
