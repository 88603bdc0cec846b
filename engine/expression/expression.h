// The expression compiler and evaluator: turns a compiled-expression block
// (tabulon/engine/expression_block.h) into an evaluation context for one
// dataset's record layout, and runs it on record buffers: filters, locate
// conditions, record and field constraints, default values and aggregates.
//
// Ownership: a context is owned by whoever compiled it and freed by
// FreeExpression (ExpressionPtr does so). The context keeps no pointer into
// the block. It keeps the schema's blob reader, which must outlive it.
// Pointers returned by ExpressionResultValue stay valid until the next
// evaluation of that context or its freeing.
// Thread rules: a context holds the buffers of its intermediate values, so
// one context evaluates on one thread at a time; separate contexts are
// independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tabulon/engine/ds_types.h"
#include "tabulon/engine/expression_block.h"

namespace tabulon::engine {

// The bytes of the blob with the id a record's blob slot holds, for like
// over blob fields. Null (and size 0) for an empty or unknown blob.
class ExpressionBlobs {
 public:
  virtual ~ExpressionBlobs() = default;
  virtual const uint8_t* BlobData(int32_t id, uint32_t* size) const = 0;
};

// What the compiler needs of the dataset an expression is compiled for.
struct ExpressionSchema {
  // The flattened field descriptors: field n is fields[n - 1]; top-level
  // fields have iFieldIDParent 0. Offsets are those of record buffers.
  std::span<const DSFLDDesc> fields;
  uint32_t lcid = 0;       // locale of string comparisons (0 neutral)
  uint32_t code_page = 0;  // code page of ANSI strings (0 the system's)
  const ExpressionBlobs* blobs = nullptr;
};

class ExpressionContext;
void FreeExpression(ExpressionContext* context);
struct ExpressionFree {
  void operator()(ExpressionContext* context) const { FreeExpression(context); }
};
using ExpressionPtr = std::unique_ptr<ExpressionContext, ExpressionFree>;

// Compiles `length` bytes of `block` as an expression of `kind`
// (expr_block::Kind). Kinds 1 and 2 read the constraint header: its field
// number goes to *field and a non-zero required byte sets *required. On
// failure *context is empty and the code says why: 9986 for a malformed
// block (any offset, name, literal or array outside the bytes given, a
// header field number beyond the schema's fields, a cycle, nesting deeper
// than expr_block::kMaxDepth, a kind above 2) or an unknown field name,
// 11871 for a type rule, 12289 for an unknown operator code, an aggregate
// call outside CompileAggregate, a value or an aggregate state wider than
// 65,535 bytes, 9473 when memory runs out. Nothing outside the `length`
// bytes is read; the block is not kept. A default whose root is assign
// (value, field) gives the value converted to the field's type, at most
// the field's width.
[[nodiscard]] uint32_t CompileExpression(uint32_t kind, const uint8_t* block, size_t length, uint16_t* field,
                                         ExpressionPtr* context, bool* required, const ExpressionSchema& schema);

// Compiles an aggregate expression (no header): the calls of count, avg,
// min, max, sum and count(*) run per record, what lies outside them over
// their results. Codes as CompileExpression; a nested aggregate call 12289.
[[nodiscard]] uint32_t CompileAggregate(const uint8_t* block, size_t length, ExpressionPtr* context,
                                        const ExpressionSchema& schema);

// The 64-byte result description of a compiled aggregate: zero but for u16
// result type at 34, precision at 38, scale at 40, width at 44. The number
// of accumulator bytes one group needs goes to *state_size.
inline constexpr size_t kAggregateDescriptionSize = 64;
void DescribeAggregate(const ExpressionContext& context, uint8_t (&description)[kAggregateDescriptionSize],
                       uint16_t* state_size);

// The fields (1-based numbers, each once) whose record values evaluations
// of the context read, so that a caller filling record buffers from column
// storage may copy only those; *all is set when every field must be given.
void ExpressionFieldsRead(const ExpressionContext& context, std::vector<uint16_t>* fields, bool* all);

// The kept constraint message (empty for kind 0).
std::string CopyExpressionMessage(const ExpressionContext& context);

// Runs the expression on `record` (a record buffer of the schema's layout,
// read at the schema's offsets): true when its value is a boolean true that
// is not blank. False for an aggregate context. Allocates nothing once the
// context has run (like patterns that are not constants excepted).
[[nodiscard]] bool EvaluateExpression(ExpressionContext& context, const uint8_t* record);

// The value of the last operation of the last evaluation (a root field or
// constant: its value), or null when it is blank (used for default values)
// and for aggregate contexts.
const uint8_t* ExpressionResultValue(const ExpressionContext& context);
// The type and value width of that result, as compiled.
struct ExpressionResultType {
  int32_t type = 0;
  uint32_t width = 0;
  int32_t precision = 0;
  int32_t scale = 0;
};
ExpressionResultType ExpressionResultTypeOf(const ExpressionContext& context);

// Aggregate accumulators of one group (state_size bytes, zeroed by the
// caller before the group's first record; its first u32 counts the
// group's records and is kept here, its second u32 is the caller's):
// adds a record, takes one out again (true when a minimum or maximum must
// be recomputed from the group's records), reads the result into `value`
// (the result width bytes; *blank when it is blank, when no record was
// ever added through this context, or, counts excepted, when the group
// holds no records). Fields outside aggregate calls read blank there.
void AggregateAddRecord(ExpressionContext& context, uint8_t* group, const uint8_t* record);
[[nodiscard]] bool AggregateRemoveRecord(ExpressionContext& context, uint8_t* group, const uint8_t* record);
void ReadAggregateResult(ExpressionContext& context, uint8_t* group, bool* blank, void* value);

// The local date and time "getdate" and its kin read. Tests may set a
// clock; null restores the system's.
struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
using LocalClock = LocalDateTime (*)();
void SetExpressionClock(LocalClock clock);

}  // namespace tabulon::engine
