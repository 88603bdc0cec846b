// The evaluator's walk over the operation list and its entries: mode 0 for
// filters, constraints and defaults, modes 1 and 2 adding a record to a
// group's aggregates and taking one out, and reading an aggregate result.
#include <cstring>

#include "engine/expression/ops.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

using namespace expr;

Frame FrameFor(ExpressionContext& c, const uint8_t* record, uint8_t* group) {
  Frame f;
  // Operations only read the record.
  f.base[kBaseRecord] = const_cast<uint8_t*>(record);
  f.base[kBaseArena] = c.arena.data();
  f.base[kBaseGroup] = group;
  f.context = &c;
  return f;
}

// Modes 1 and 2 over the per-record list; the group's record count follows.
bool RunAggregates(ExpressionContext& c, uint8_t* group, const uint8_t* record, int mode) {
  Frame f = FrameFor(c, record, group);
  const uint32_t records = Load<uint32_t>(group + kGroupRecordsAt);
  for (const Node& n : c.ops) {
    if (n.aggregate != kNotAggregate) Accumulate(n, f, mode, records);
    else RunNode(n, f);
  }
  if (mode == 1) Store<uint32_t>(group + kGroupRecordsAt, records + 1);
  else if (records > 0) Store<uint32_t>(group + kGroupRecordsAt, records - 1);
  return f.recompute;
}

}  // namespace

bool EvaluateExpression(ExpressionContext& context, const uint8_t* record) {
  if (context.aggregate) return false;
  Frame f = FrameFor(context, record, nullptr);
  for (const Node& n : context.ops) RunNode(n, f);
  const Operand& r = context.result;
  return r.type == kFldBool && !IsBlank(f, r) && Load<uint16_t>(ValueOf(f, r)) != 0;
}

const uint8_t* ExpressionResultValue(const ExpressionContext& context) {
  const Operand& r = context.result;
  if (context.aggregate || r.loc.base != kBaseArena || context.arena[r.loc.null] != 0) return nullptr;
  return context.arena.data() + r.loc.value;
}

void AggregateAddRecord(ExpressionContext& context, uint8_t* group, const uint8_t* record) {
  if (!context.aggregate || group == nullptr) return;
  (void)RunAggregates(context, group, record, 1);
  context.record_added = true;
}

bool AggregateRemoveRecord(ExpressionContext& context, uint8_t* group, const uint8_t* record) {
  if (!context.aggregate || group == nullptr) return false;
  return RunAggregates(context, group, record, 2);
}

void ReadAggregateResult(ExpressionContext& context, uint8_t* group, bool* blank, void* value) {
  const Operand& r = context.result;
  if (!context.aggregate || group == nullptr) {
    if (blank != nullptr) *blank = true;
    return;
  }
  Frame f = FrameFor(context, context.blank_record.data(), group);
  if (Load<uint32_t>(group + kGroupRecordsAt) == 0) {
    // A group with no records (never added to, or all taken out again):
    // its values are blank but for the counts.
    for (const Node& n : context.ops)
      if (n.aggregate != kNotAggregate && n.aggregate != kAggCount && n.aggregate != kAggCountAll)
        group[n.out.null] = 1;
  }
  for (const Node& n : context.outer_ops) RunNode(n, f);
  if (blank != nullptr) *blank = !context.record_added || IsBlank(f, r);
  if (value != nullptr) std::memcpy(value, ValueOf(f, r), r.width);
}

}  // namespace tabulon::engine
