// Expression text to a compiled-expression block, typed by a dataset's
// fields. The text is SQL-like:
//   or / and / not (letter case of keywords ignored), comparisons
//   = <> < > <= >=, x is [not] null, x [not] like 'pattern',
//   x [not] in (a, b, ...), + - * / and unary minus, parentheses, function
//   calls (upper(x), substring(s, 2, 3), getdate(), count(*), sum(x) ...),
//   'strings' ('' for a quote), numbers, true, false, names plain or in
//   brackets ([My Field]) and dotted ADT children (Adt.Child).
// Integers become i32 constants, i64 past that, float past i64; numbers
// with a point or an exponent are floats. String literals are given as
// UTF-8 and written in the options' code page; one that meets a UTF-16
// (4103) operand is written as UTF-16, one that meets a date, time,
// date-time or SQL time stamp operand in a comparison, an in list, a
// subtraction or a default is written as a constant of that type (texts
// 'YYYY-MM-DD', 'HH:MM[:SS[.fff]]', 'YYYY-MM-DD HH:MM[:SS[.fff]]', and for
// type 36 an optional '+HH:MM' offset). An integer added to or subtracted
// from a date or time is written as a float (the engine adds float days or
// hours). Unknown field and function names are errors here, not in the
// engine. Pure function; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabulon/engine/ds_types.h"
#include "tabulon/engine/expression_block.h"

namespace tabulon::expr {

struct ExpressionTextOptions {
  // Filter (also locate conditions and aggregates), constraint or default.
  engine::expr_block::Kind kind = engine::expr_block::kKindFilter;
  // Comparisons and like are written as class-3 nodes with the
  // case-insensitive flag.
  bool case_insensitive = false;
  // Equality is written as a class-3 node comparing at most this many
  // leading characters (0: whole values).
  uint16_t partial_length = 0;
  // The dataset's ANSI code page for string literals and the message; 0:
  // the system ANSI code page.
  uint32_t code_page = 0;
  // Constraints and defaults: the header's field number (the field's
  // iFieldID; 0 for a record constraint), required flag and message (UTF-8).
  // A default is written as assign(value, field) and needs a field.
  uint32_t field_number = 0;
  bool required = false;
  std::string message;
};

struct ParseResult {
  std::vector<uint8_t> block;  // the whole block, header included; empty on error
  std::string error;           // empty on success
  size_t error_position = 0;   // byte offset into the text where the error was found
  [[nodiscard]] bool ok() const { return error.empty(); }
};

// The deepest nesting accepted (parentheses, operators, calls): the
// engine's own limit, so every block written here compiles within it.
inline constexpr int kMaxNesting = engine::expr_block::kMaxDepth;

// Parses `text` against `fields` (a dataset's field descriptors: top-level
// fields have iFieldIDParent 0, ADT children name their ADT's iFieldID).
// Never throws on bad text; the returned block does not refer to `fields`.
[[nodiscard]] ParseResult ParseExpression(std::string_view text, const ExpressionTextOptions& options,
                                          std::span<const DSFLDDesc> fields);

}  // namespace tabulon::expr
