// Fuzzes the expression compiler and evaluator. The first input byte picks
// the kind (bits 0-1: filter, constraint, default, aggregate), whether the
// rest is a block or expression text for the parser (bit 3), the
// case-insensitive option of text (bit 4), the field of a text constraint
// or default (bits 5-7), and whether the input's tail is also a record
// (bit 2). Whatever compiles is run over records of a schema with a field
// of every type (known values, all blank, extremes, broken values, every
// indicator): evaluated and its result read, or as an aggregate every
// record added, read, taken out and read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/expression/expression.h"
#include "platform/expr/expression_text.h"
#include "tests/support/expression/all_types.h"

namespace {

using namespace tabulon::engine;
using namespace tabulon::engine::testing;

constexpr const char* kTextFields[] = {"I32", "I16", "S", "W", "DATE", "TS", "BCD", "F"};

struct Rig {
  Rig() : rig(AllTypeFields()) {
    AddKnownBlobs(rig);
    records = HostileRecords(rig);
  }
  RecordRig rig;
  std::vector<std::vector<uint8_t>> records;
};

void RunAggregate(ExpressionContext& context, const std::vector<std::vector<uint8_t>>& records) {
  uint8_t description[kAggregateDescriptionSize];
  uint16_t state_size = 0;
  DescribeAggregate(context, description, &state_size);
  std::vector<uint8_t> group(state_size);
  std::vector<uint8_t> value(ExpressionResultTypeOf(context).width + 1);
  bool blank = false;
  ReadAggregateResult(context, group.data(), &blank, value.data());
  for (const auto& r : records) AggregateAddRecord(context, group.data(), r.data());
  ReadAggregateResult(context, group.data(), &blank, value.data());
  for (const auto& r : records) (void)AggregateRemoveRecord(context, group.data(), r.data());
  ReadAggregateResult(context, group.data(), &blank, value.data());
}

void Run(const Rig& rig, uint32_t kind, const uint8_t* bytes, size_t size,
         const std::vector<std::vector<uint8_t>>& records) {
  // The block in a buffer of exactly its size, so that reads past it are
  // caught.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(block.get(), bytes, size);
  ExpressionPtr context;
  if (kind == 3) {
    if (CompileAggregate(block.get(), size, &context, rig.rig.schema()) == 0) RunAggregate(*context, records);
    return;
  }
  uint16_t field = 0;
  bool required = false;
  if (CompileExpression(kind, block.get(), size, &field, &context, &required, rig.rig.schema()) != 0) return;
  (void)CopyExpressionMessage(*context);
  const ExpressionResultType type = ExpressionResultTypeOf(*context);
  for (const auto& r : records) {
    (void)EvaluateExpression(*context, r.data());
    if (const uint8_t* value = ExpressionResultValue(*context)) {
      std::vector<uint8_t> copy(value, value + type.width);
      (void)copy;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const uint32_t kind = flags & 3;
  ++data;
  --size;
  std::vector<std::vector<uint8_t>> records = rig.records;
  const uint32_t record_size = rig.rig.record_size();
  if ((flags & 4) != 0 && size >= record_size) {
    records.emplace_back(data + size - record_size, data + size);
    size -= record_size;
  }
  if ((flags & 8) == 0) {
    Run(rig, kind, data, size, records);
    return 0;
  }
  tabulon::expr::ExpressionTextOptions options;
  options.kind = static_cast<expr_block::Kind>(kind == 3 ? 0 : kind);
  options.case_insensitive = (flags & 16) != 0;
  options.code_page = rig.rig.schema().code_page;
  if (kind == 1 || kind == 2) options.field_number = rig.rig.field(kTextFields[flags >> 5]).iFieldID;
  const tabulon::expr::ParseResult parsed = tabulon::expr::ParseExpression(
      std::string_view(reinterpret_cast<const char*>(data), size), options, rig.rig.schema().fields);
  if (parsed.ok()) Run(rig, kind, parsed.block.data(), parsed.block.size(), records);
  return 0;
}
