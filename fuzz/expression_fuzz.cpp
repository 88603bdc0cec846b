// Fuzzes the expression compiler and evaluator: the first input byte picks
// the kind (filter, constraint, default, aggregate) and whether the input's
// tail is also a record; the rest is the block. Whatever compiles is run
// over records of a schema with a field of every type (known values, all
// blank, extremes, broken values, every indicator): evaluated, its result
// read, and as an aggregate every record added, read, taken out and read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/expression/expression.h"
#include "tests/support/expression/all_types.h"

namespace {

using namespace tabulon::engine;
using namespace tabulon::engine::testing;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  if (size < 1) return 0;
  const uint32_t kind = data[0] & 3;
  const bool record_from_input = (data[0] & 4) != 0;
  ++data;
  --size;
  std::vector<std::vector<uint8_t>> records = rig.records;
  const uint32_t record_size = rig.rig.record_size();
  if (record_from_input && size >= record_size) {
    records.emplace_back(data + size - record_size, data + size);
    size -= record_size;
  }
  // The block in a buffer of exactly its size, so that reads past it are
  // caught.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(block.get(), data, size);
  ExpressionPtr context;
  if (kind == 3) {
    if (CompileAggregate(block.get(), size, &context, rig.rig.schema()) != 0) return 0;
    RunAggregate(*context, records);
    return 0;
  }
  uint16_t field = 0;
  bool required = false;
  if (CompileExpression(kind, block.get(), size, &field, &context, &required, rig.rig.schema()) != 0) return 0;
  (void)CopyExpressionMessage(*context);
  const ExpressionResultType type = ExpressionResultTypeOf(*context);
  for (const auto& r : records) {
    (void)EvaluateExpression(*context, r.data());
    if (const uint8_t* value = ExpressionResultValue(*context)) {
      std::vector<uint8_t> copy(value, value + type.width);
      (void)copy;
    }
  }
  return 0;
}
