// The compiler's walk: from the root, every operand before its operator
// (so the operation lists come out in evaluation order), shared nodes
// compiled once, cycles and trees deeper than expr_block::kMaxDepth
// refused, and the root's value made the context's result.
#include "engine/expression/compiler.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/expression/ops.h"
#include "engine/expression/value_types.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::expr {

using namespace expr_block;

// Turns a serialized expression tree into operations, constants and a result operand held in an
// ExpressionContext. Compile opens the block and walks from node 0; CompileNode looks a node up in
// memo_ and hands new ones to CompileOperator, which calls back for the operands and then passes
// them to the code that emits the operation. A failure code is handed straight up, so the
// context's result and state size are set only after the whole walk has succeeded. Only a pointer
// to the context and a reference to the schema are kept, so both must outlive the compiler.
Compiler::Compiler(ExpressionContext* context, const ExpressionSchema& schema, bool aggregate)
    : c_(context), schema_(schema), aggregate_(aggregate) {}

uint32_t Compiler::Compile(const uint8_t* tree, size_t length) {
  if (!reader_.Open(tree, length)) return kInvalidParameter;
  Operand root;
  if (const uint32_t rc = CompileNode(0, 1, &root); rc != kOk) return rc;
  if (root.loc.base == kBaseRecord) {
    // A field's value is copied, so that the result outlives the record.
    Node copy;
    copy.op = kOpAssign;
    copy.left = root;
    copy.fn = AssignOp(root.type);
    copy.type = root.type;
    copy.width = root.width;
    copy.precision = root.precision;
    copy.scale = root.scale;
    copy.blank_rule = kLeftBlanks;
    if (const uint32_t rc = Emit(copy, 1, false, &root); rc != kOk) return rc;
  }
  c_->result = root;
  c_->state_size = aggregate_ ? group_size_ : 0;
  if (aggregate_) {
    // Fields outside aggregate calls read blank when the result is read.
    c_->blank_record.assign(record_extent_, 0);
    // A field is marked blank only when it has a null indicator (offset 0 or above) that lies
    // inside record_extent_; the other bytes stay zero.
    for (const auto& field : schema_.fields) {
      const auto at = static_cast<size_t>(field.iNullOffsInRec);
      if (field.iNullOffsInRec >= 0 && at < record_extent_) c_->blank_record[at] = 1;
    }
  }
  return kOk;
}

uint32_t Compiler::CompileNode(uint16_t ref, int depth, Operand* out) {
  if (depth > kMaxDepth) return kInvalidParameter;
  auto [it, fresh] = memo_.try_emplace(ref);
  if (!fresh) {
    // A node met again while its own operands are compiled is a cycle.
    if (!it->second.done) return kInvalidParameter;
    *out = it->second.value;
    return kOk;
  }
  uint32_t node_class = 0;
  uint32_t op = 0;
  if (!reader_.NodeHeader(ref, &node_class, &op)) return kInvalidParameter;
  Operand value;
  if (const uint32_t rc = CompileOperator(ref, node_class, op, depth, &value); rc != kOk) return rc;
  // The entry is looked up again because compiling the operands may have added nodes and rehashed
  // the map, which invalidates `it`.
  Memo& memo = memo_[ref];
  memo.done = true;
  memo.value = value;
  *out = value;
  return kOk;
}

uint32_t Compiler::CompileOperator(uint16_t ref, uint32_t node_class, uint32_t op, int depth, Operand* out) {
  uint16_t a = 0;
  uint16_t b = 0;
  switch (op) {
    case kOpIsBlank:
    case kOpIsNotBlank:
    case kOpNot: {
      if (!reader_.NodeField(ref, 0, &a)) return kInvalidParameter;
      Operand operand;
      if (const uint32_t rc = CompileNode(a, depth + 1, &operand); rc != kOk) return rc;
      return CompileUnary(op, operand, out);
    }
    case kOpEqual:
    case kOpNotEqual:
    case kOpGreater:
    case kOpLess:
    case kOpGreaterOrEqual:
    case kOpLessOrEqual:
    case kOpAnd:
    case kOpOr:
    case kOpAdd:
    case kOpSubtract:
    case kOpMultiply:
    case kOpDivide:
    case kOpLike:
    case kOpAssign: {
      uint16_t case_insensitive = 0;
      uint16_t partial = 0;
      size_t first = 0;
      // This class puts two option fields ahead of the operands, so they are read from fields 2
      // and 3 instead of 0 and 1.
      if (node_class == kClassCompareOptions) {
        if (!reader_.NodeField(ref, 0, &case_insensitive) || !reader_.NodeField(ref, 1, &partial))
          return kInvalidParameter;
        first = 2;
      }
      if (!reader_.NodeField(ref, first, &a) || !reader_.NodeField(ref, first + 1, &b)) return kInvalidParameter;
      Operand left;
      Operand right;
      if (const uint32_t rc = CompileNode(a, depth + 1, &left); rc != kOk) return rc;
      if (const uint32_t rc = CompileNode(b, depth + 1, &right); rc != kOk) return rc;
      return CompileBinary(op, left, right, case_insensitive != 0, partial, out);
    }
    case kOpField: return CompileField(ref, out);
    case kOpConstant: return CompileConstant(ref, out);
    case kOpIn: return CompileIn(ref, depth, out);
    case kOpFunction: return CompileFunction(ref, depth, out);
    case kOpListElement:
      // A list element met as an operand stands for its value.
      if (!reader_.NodeField(ref, 0, &a)) return kInvalidParameter;
      return CompileNode(a, depth + 1, out);
    case kOpArrayConstant:
      // An array is only the right operand of in.
      return kTypeMismatch;
    default: return kNotSupported;
  }
}

uint32_t Compiler::CompileConstant(uint16_t ref, Operand* out) {
  uint16_t type = 0;
  uint16_t size = 0;
  uint16_t offset = 0;
  if (!reader_.NodeField(ref, 0, &type) || !reader_.NodeField(ref, 1, &size) || !reader_.NodeField(ref, 2, &offset))
    return kInvalidParameter;
  const uint8_t* bytes = nullptr;
  if (!IsConstantType(type) || !reader_.Literal(offset, size, &bytes)) return kInvalidParameter;
  Operand c;
  c.type = type;
  c.constant = true;
  // Each case below keeps copied no greater than c.width, so the memcpy at the end stays inside
  // the slot.
  uint32_t copied = size;
  switch (type) {
    case kFldZString:
      // The literal's text up to a NUL, with a terminator of its own.
      copied = static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(bytes), size));
      // Five bytes holding ab, a NUL and two more give copied 2, width 6 and precision 5.
      c.width = static_cast<uint32_t>(size) + 1;
      c.precision = size;
      break;
    case kFldWideString:
      // A u16 byte length, then the units.
      if (size < 2) return kInvalidParameter;
      // The width counts the length prefix and the precision leaves it out, both in bytes: size 10
      // gives width 10 and precision 8, which is four units.
      c.width = size;
      c.precision = size - 2;
      break;
    case kFldBytes:
      c.width = size;
      c.precision = size;
      break;
    case kFldBcd:
    case kFldFmtBcd:
      if (size < 2) return kInvalidParameter;
      copied = std::min<uint32_t>(size, 34);
      c.width = 34;
      c.precision = bytes[0];
      // The low six bits of the second byte are the scale: 0x84 gives 4.
      c.scale = bytes[1] & 0x3F;
      break;
    default:
      c.width = FixedValueSize(type);
      // A literal longer than the type is cut to its width; a shorter one is refused, as the copy
      // would read past it.
      if (size < c.width) return kInvalidParameter;
      copied = c.width;
      break;
  }
  // The slot is taken first because the arena may move as it grows, so its data pointer is fetched
  // only afterwards.
  if (const uint32_t rc = NewSlot(c.width, &c.loc); rc != kOk) return rc;
  if (copied > 0) std::memcpy(c_->arena.data() + c.loc.value, bytes, copied);
  *out = c;
  return kOk;
}

uint32_t Compiler::CompileList(uint16_t first, int depth, size_t limit, std::vector<Operand>* out) {
  std::unordered_set<uint16_t> seen;
  // Reference 0 ends the list, so node 0, the root, can't be an element. With limit 3 and five
  // elements the loop stops after the third, leaves the rest unread and still returns kOk.
  for (uint16_t ref = first; ref != 0 && out->size() < limit;) {
    if (!seen.insert(ref).second) return kInvalidParameter;
    uint32_t node_class = 0;
    uint32_t op = 0;
    uint16_t value = 0;
    uint16_t next = 0;
    if (!reader_.NodeHeader(ref, &node_class, &op) || op != kOpListElement || !reader_.NodeField(ref, 0, &value) ||
        !reader_.NodeField(ref, 1, &next))
      return kInvalidParameter;
    Operand element;
    // Elements are siblings at one depth, so a long list doesn't use up the depth limit.
    if (const uint32_t rc = CompileNode(value, depth + 1, &element); rc != kOk) return rc;
    out->push_back(element);
    ref = next;
  }
  return kOk;
}

}  // namespace tabulon::engine::expr
