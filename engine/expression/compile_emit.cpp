// Conversion nodes and the emission of every node: result slots in the
// arena (or, for aggregate calls, in the group accumulator), operations
// over constants run once here instead of per evaluation, the others
// appended to the list they belong to.
#include <algorithm>

#include "engine/expression/compiler.h"
#include "engine/expression/ops.h"
#include "engine/expression/value_types.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine::expr {
namespace {

// The operand a later node reads: where an emitted node puts its value,
// with its type.
Operand ResultOf(const Node& node, bool constant) {
  Operand result;
  result.loc = node.out;
  result.type = node.type;
  result.width = node.width;
  result.precision = node.precision;
  result.scale = node.scale;
  result.constant = constant;
  return result;
}

}  // namespace

bool Compiler::CanConvert(int32_t from, int32_t to) const { return ConversionOp(from, to) != nullptr; }

uint32_t Compiler::Convert(const Operand& from, int32_t type, int32_t precision, int32_t scale, Operand* out) {
  if (from.type == type && !IsBcd(type)) {
    *out = from;
    return kOk;
  }
  const OpFn fn = ConversionOp(from.type, type);
  if (fn == nullptr) return kTypeMismatch;
  Node n;
  n.left = from;
  n.fn = fn;
  n.type = type;
  n.precision = precision;
  n.scale = scale;
  n.blank_rule = kLeftBlanks;
  uint64_t width = ResultWidth(type);
  if (type == kFldWideString) {
    // At most one unit per byte of the ANSI text.
    width = 2 * static_cast<uint64_t>(from.width) + 2;
    n.precision = static_cast<int32_t>(std::min<uint64_t>(width - 2, kMaxValueWidth));
  } else if (type == kFldZString) {
    // Each unit takes up to three bytes in UTF-8, two in a double-byte
    // code page.
    const uint64_t units = from.width >= 2 ? (from.width - 2) / 2 : 0;
    const uint64_t per_unit = c_->code_page == nls::kCodePageUtf8 ? 3 : (c_->lead_bytes != nullptr ? 2 : 1);
    width = units * per_unit + 1;
    n.precision = static_cast<int32_t>(std::min<uint64_t>(width - 1, kMaxValueWidth));
  }
  if (width > kMaxValueWidth) return kNotSupported;
  n.width = static_cast<uint32_t>(width);
  return Emit(n, 1, true, out);
}

uint32_t Compiler::NewSlot(uint32_t width, Loc* loc) {
  const size_t at = (c_->arena.size() + 7) & ~static_cast<size_t>(7);
  const size_t end = at + static_cast<size_t>(width) + 1;
  if (end > kMaxArenaBytes) return kOutOfMemory;
  c_->arena.resize(end);
  loc->base = kBaseArena;
  loc->value = static_cast<uint32_t>(at);
  loc->null = static_cast<uint32_t>(at + width);
  return kOk;
}

uint32_t Compiler::Emit(Node node, int operands, bool foldable, Operand* out) {
  if (node.width > kMaxValueWidth) return kNotSupported;
  if (node.fn == nullptr) return kTypeMismatch;
  if (const uint32_t rc = NewSlot(node.width, &node.out); rc != kOk) return rc;
  if (operands < 2) node.blank_rule &= static_cast<uint8_t>(~kRightBlanks);
  if (operands < 1) node.blank_rule = 0;
  bool constant = foldable && operands > 0 && node.left.constant;
  if (operands >= 2) constant = constant && node.right.constant;
  if (operands >= 3) constant = constant && node.third.constant;
  if (constant) {
    // Its operands never change: its value is computed once, now.
    Frame frame;
    frame.base[kBaseArena] = c_->arena.data();
    frame.context = c_;
    RunNode(node, frame);
  } else {
    (aggregate_ && inside_aggregate_ == 0 ? c_->outer_ops : c_->ops).push_back(node);
  }
  *out = ResultOf(node, constant);
  return kOk;
}

uint32_t Compiler::EmitAggregate(Node node, bool running_sum, Operand* out) {
  if (node.width > kMaxValueWidth) return kNotSupported;
  // Value, null indicator, u32 blank count, and the running sum of avg
  // over dates and times.
  const uint64_t size = static_cast<uint64_t>(node.width) + 1 + 4 + (running_sum ? 8 : 0);
  if (group_size_ + size > 0xFFFF) return kNotSupported;
  node.out.base = kBaseGroup;
  node.out.value = group_size_;
  node.out.null = group_size_ + node.width;
  node.blank_count_at = node.out.null + 1;
  node.sum_at = running_sum ? node.blank_count_at + 4 : 0;
  node.blank_rule = 0;
  group_size_ += static_cast<uint32_t>(size);
  c_->ops.push_back(node);
  *out = ResultOf(node, false);
  return kOk;
}

void Compiler::NoteRecordExtent(size_t end) { record_extent_ = std::max(record_extent_, end); }

}  // namespace tabulon::engine::expr
