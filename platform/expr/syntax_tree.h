// The parsed form of expression text before it is written as a block:
// nodes in one vector (children by index), each with its position in the
// text, its nesting depth and the engine type of its value where known.
// Literals already carry the type they are written as. Internal to the
// parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabulon/engine/ds_types.h"
#include "platform/expr/date_text.h"

namespace tabulon::expr {

struct SyntaxNode {
  enum Kind : uint8_t {
    kField,       // text: the name to write
    kInteger,     // magnitude, negative; as_float: written as a float
    kReal,        // real
    kString,      // text: the UTF-8 value; type says how it is written
    kBoolean,     // boolean
    kUnary,       // op, one child
    kBinary,      // op (and, or, arithmetic, assign), two children
    kComparison,  // op (the six comparisons and like), two children
    kIn,          // left operand, then the list's values
    kFunction,    // text: the name to write; the arguments
    kNegate,      // one child: written as 0 - child
  };
  Kind kind = kField;
  uint32_t op = 0;
  size_t position = 0;
  int depth = 1;     // nodes from here to the deepest leaf, as written
  int32_t type = 0;  // engine field type of the value; 0 when unknown
  std::string text;
  uint64_t magnitude = 0;
  bool negative = false;
  bool as_float = false;
  double real = 0;
  bool boolean = false;
  DateTimeText date;  // kString of a date or time type
  std::vector<uint32_t> children;
};

struct SyntaxTree {
  std::vector<SyntaxNode> nodes;
  uint32_t root = 0;
  std::string error;  // empty when the text parsed
  size_t error_position = 0;
};

// Parses `text`; with `default_for` set, the value is typed against that
// field and the root becomes assign(value, field `default_name`).
struct SyntaxOptions {
  const DSFLDDesc* default_for = nullptr;
  std::string_view default_name;
};
[[nodiscard]] SyntaxTree ParseSyntax(std::string_view text, std::span<const DSFLDDesc> fields,
                                     const SyntaxOptions& options);

}  // namespace tabulon::expr
