// Operators: balancing two operands' types with conversion nodes, the
// result type each operator allows for its operand types, like patterns
// compiled once when they are constants, and in over a list (elements
// converted to the left operand's type) or an array constant.
#include <cstring>
#include <limits>
#include <memory>

#include "engine/expression/compiler.h"
#include "engine/expression/ops.h"
#include "engine/expression/string_values.h"
#include "engine/expression/value_types.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine::expr {
namespace {

using namespace expr_block;

// Relies on the comparison codes forming one unbroken range from kOpEqual to kOpLessOrEqual.
bool IsComparison(uint32_t op) { return op >= kOpEqual && op <= kOpLessOrEqual; }

// The operand types a comparison allows (both operands of that type).
bool Comparable(uint32_t op, int32_t type) {
  switch (type) {
    // Raw bytes can be tested for equality but have no order here.
    case kFldBytes: return op == kOpEqual || op == kOpNotEqual;
    case kFldZString:
    case kFldDate:
    case kFldBool:
    case kFldInt16:
    case kFldInt32:
    case kFldFloat:
    case kFldTime:
    case kFldTimeStamp:
    case kFldUInt16:
    case kFldUInt32:
    case kFldInt64:
    case kFldUInt64:
    case kFldDateTime:
    case kFldSingle:
    case kFldInt8:
    case kFldUInt8:
    case kFldDateTimeOffset:
    case kFldWideString: return true;
    // BCD types are not listed because Balance has already turned such operands into kFldFloat.
    default: return false;
  }
}

// The types arithmetic works on without balancing.
bool Arithmetic(int32_t type) {
  return type == kFldInt16 || type == kFldInt32 || type == kFldFloat || type == kFldInt64 || type == kFldSingle;
}

// Expects a type that Comparable has accepted: whatever is not a string, bytes or a date or time
// goes to NumberOp, kFldBool included.
OpFn CompareFor(uint32_t op, int32_t type) {
  switch (type) {
    case kFldZString: return AnsiOp(op);
    case kFldWideString: return Utf16Op(op);
    case kFldBytes: return BytesOp(op);
    default: return IsDateTime(type) ? DateOp(op, type, type) : NumberOp(op, type);
  }
}

// fn may be null when the lookup found no operation. ResolveBinary tests for that once, at its
// end.
void SetResult(Node* node, OpFn fn, int32_t type, uint32_t width) {
  node->fn = fn;
  node->type = type;
  node->width = width;
}

}  // namespace

uint32_t Compiler::CompileUnary(uint32_t op, const Operand& operand, Operand* out) {
  Node n;
  n.op = op;
  n.left = operand;
  n.fn = LogicOp(op);
  n.type = kFldBool;
  n.width = 2;
  // is blank and not are never blank; is not blank is blank with its
  // operand.
  n.blank_rule = op == kOpIsNotBlank ? kLeftBlanks : 0;
  // The blank tests accept an operand of any type; only not insists on a boolean.
  if (op == kOpNot && operand.type != kFldBool) return kTypeMismatch;
  return Emit(n, 1, true, out);
}

// The steps build on each other: Balance may replace the operands, ResolveBinary needs their final
// types, and PrepareLike must fill the pattern slot before Emit, which copies the node and runs it
// at once when both operands are constants.
uint32_t Compiler::CompileBinary(uint32_t op, Operand left, Operand right, bool case_insensitive, uint16_t partial,
                                 Operand* out) {
  if (const uint32_t rc = Balance(op, &left, &right); rc != kOk) return rc;
  Node n;
  n.op = op;
  n.left = left;
  n.right = right;
  n.case_insensitive = case_insensitive;
  n.partial = partial;
  if (const uint32_t rc = ResolveBinary(op, &n); rc != kOk) return rc;
  if (op == kOpLike)
    if (const uint32_t rc = PrepareLike(&n); rc != kOk) return rc;
  return Emit(n, 2, true, out);
}

// Rewrites the operands in place. Each conversion is emitted as a node of its own ahead of the
// operator, or computed immediately for a constant. Pairs it has no rule for are left as they are
// with kOk, and ResolveBinary decides whether they are allowed.
uint32_t Compiler::Balance(uint32_t op, Operand* left, Operand* right) {
  const int32_t l = left->type;
  const int32_t r = right->type;
  if (op == kOpAssign) {
    // The value takes the target's type (BCD values its precision and
    // scale) wherever a conversion exists.
    if ((l != r || IsBcd(r)) && CanConvert(l, r)) return Convert(*left, r, right->precision, right->scale, left);
    return kOk;
  }
  // Any mix of numeric types meets in kFldFloat: kFldInt16 with kFldInt32 converts both. Two
  // kFldInt32 operands stay as they are, but two BCD operands are converted even when their types
  // match.
  if (IsNumeric(l) && IsNumeric(r) && (l != r || IsBcd(l) || IsBcd(r))) {
    if (const uint32_t rc = Convert(*left, kFldFloat, 0, 0, left); rc != kOk) return rc;
    return Convert(*right, kFldFloat, 0, 0, right);
  }
  // True when exactly one side is wide text. An ANSI partner is widened; a blob is left alone, so
  // that like can still search it.
  if ((l == kFldWideString) != (r == kFldWideString)) {
    if (l == kFldZString) return Convert(*left, kFldWideString, 0, 0, left);
    if (r == kFldZString) return Convert(*right, kFldWideString, 0, 0, right);
    return kOk;
  }
  if (IsDateTime(l) && IsDateTime(r) && l != r) {
    const auto pair = [&](int32_t a, int32_t b) { return (l == a && r == b) || (l == b && r == a); };
    int32_t target = 0;
    // A time against a timestamp is handled as a time, so the date part plays no role. A date
    // against a timestamp goes the other way and becomes a timestamp. A pair not listed, such as a
    // date and a time, stays unequal and is refused later.
    if (pair(kFldTime, kFldTimeStamp)) target = kFldTime;
    if (pair(kFldDate, kFldTimeStamp)) target = kFldTimeStamp;
    if (pair(kFldDate, kFldDateTime)) target = kFldDateTime;
    if (pair(kFldDate, kFldDateTimeOffset)) target = kFldDateTimeOffset;
    if (target == 0) return kOk;
    if (const uint32_t rc = Convert(*left, target, 0, 0, left); rc != kOk) return rc;
    return Convert(*right, target, 0, 0, right);
  }
  return kOk;
}

// Sets the operation, result type and width from the balanced operands. A combination that no
// branch covers leaves fn null, which the last line reports as kTypeMismatch.
uint32_t Compiler::ResolveBinary(uint32_t op, Node* node) {
  const Operand& left = node->left;
  const Operand& right = node->right;
  const int32_t l = left.type;
  const int32_t r = right.type;
  if (op == kOpAssign) {
    if (l != r) return kTypeMismatch;
    // The right operand is the target, so the result takes its type, width, precision and scale.
    // Only a blank value blanks the result; what the target holds at the moment must not matter.
    SetResult(node, AssignOp(r), r, right.width);
    node->precision = right.precision;
    node->scale = right.scale;
    node->blank_rule = kLeftBlanks;
    return kOk;
  }
  if (l == r) {
    if (IsComparison(op)) {
      if (!Comparable(op, l)) return kTypeMismatch;
      SetResult(node, CompareFor(op, l), kFldBool, 2);
    } else if (op == kOpAnd || op == kOpOr) {
      if (l != kFldBool) return kTypeMismatch;
      SetResult(node, LogicOp(op), kFldBool, 2);
      // With no blank rule RunNode marks the result present before the call, so a blank operand
      // does not by itself blank an and or an or.
      node->blank_rule = 0;
    } else if (op == kOpLike) {
      if (!IsString(l)) return kTypeMismatch;
      SetResult(node, l == kFldZString ? AnsiOp(op) : Utf16Op(op), kFldBool, 2);
    } else if (op == kOpAdd && IsString(l)) {
      // Concatenation: room for both values.
      const uint64_t width = static_cast<uint64_t>(left.width) + right.width;
      // The widths are added in 64 bits, so two large ones cannot wrap around and pass this test.
      if (width > kMaxValueWidth) return kNotSupported;
      SetResult(node, l == kFldZString ? AnsiOp(op) : Utf16Op(op), l, static_cast<uint32_t>(width));
      // The precision leaves out the terminator, one byte for ANSI and two for wide text: slots of
      // 11 and 6 bytes give a width of 17 and a precision of 16.
      node->precision = static_cast<int32_t>(width) - (l == kFldZString ? 1 : 2);
    } else if (Arithmetic(l)) {
      // The result keeps the operands' type: two kFldInt32 values add up to a kFldInt32, while a
      // mixed pair arrives here as kFldFloat.
      SetResult(node, NumberOp(op, l), l, ResultWidth(l));
    } else if (op == kOpSubtract && IsDateTime(l)) {
      // Differences: times in milliseconds, the others in days.
      const int32_t type = l == kFldTime ? kFldInt32 : kFldFloat;
      SetResult(node, DateOp(op, l, r), type, ResultWidth(type));
    }
  } else if ((op == kOpAdd || op == kOpSubtract) && IsDateTime(l) && r == kFldFloat) {
    // The number must already be kFldFloat, because Balance does not touch a date paired with a
    // number. The result keeps the type of the date.
    SetResult(node, DateOp(op, l, r), l, ResultWidth(l));
  } else if (op == kOpLike && l == kFldBlob && IsString(r)) {
    // The blob's subtype decides whether it is searched as wide or ANSI text. The pattern may be
    // of either string type.
    SetResult(node, BlobLikeOp(left.sub_type == kSubTypeWideText), kFldBool, 2);
  }
  return node->fn != nullptr ? kOk : kTypeMismatch;
}

uint32_t Compiler::PrepareLike(Node* node) {
  // Every like gets its own slot, also when the pattern is not constant. In that case the slot
  // stays empty.
  node->aux = static_cast<uint32_t>(c_->likes.size());
  LikeSlot& slot = c_->likes.emplace_back();
  const Operand& pattern = node->right;
  if (!pattern.constant) return kOk;
  // A constant pattern is compiled here, once.
  const uint8_t* p = c_->arena.data() + pattern.loc.value;
  LikeOptions options;
  options.case_insensitive = node->case_insensitive;
  options.lcid = c_->lcid;
  options.code_page = c_->code_page;
  // The form of the pattern follows the text being searched, not the pattern's own type. The two
  // can differ for blobs, where Balance converts nothing.
  const bool wide =
      node->left.type == kFldWideString || (node->left.type == kFldBlob && node->left.sub_type == kSubTypeWideText);
  std::u16string units;
  if (pattern.type == kFldWideString) units = std::u16string(Utf16Text(p, pattern.width, &c_->wide_a));
  else nls::AnsiToUtf16(AnsiText(p, pattern.width), c_->code_page, &units);
  if (wide) {
    // units holds UTF-16 whichever type the pattern had, so an ANSI pattern over a wide-text blob
    // is covered too.
    slot.wide = std::make_unique<Utf16LikePattern>(units, kLikeEscapeUtf16, options);
  } else if (pattern.type == kFldZString) {
    slot.ansi = std::make_unique<AnsiLikePattern>(AnsiText(p, pattern.width), kLikeEscape, options);
  } else {
    // Reached for a wide pattern over a blob of ANSI text: the pattern is brought to the context's
    // code page.
    slot.ansi = std::make_unique<AnsiLikePattern>(nls::Utf16ToAnsi(units, c_->code_page), kLikeEscape, options);
  }
  return kOk;
}

// Compiles the left operand first, since its type decides what the right side is converted to or
// checked against. The right side is kept in a side table, and the node refers to it by index.
uint32_t Compiler::CompileIn(uint16_t ref, int depth, Operand* out) {
  uint16_t a = 0;
  uint16_t b = 0;
  if (!reader_.NodeField(ref, 0, &a) || !reader_.NodeField(ref, 1, &b)) return kInvalidParameter;
  Operand left;
  if (const uint32_t rc = CompileNode(a, depth + 1, &left); rc != kOk) return rc;
  if (left.type == kFldBlob) return kTypeMismatch;
  uint32_t node_class = 0;
  uint32_t op = 0;
  if (!reader_.NodeHeader(b, &node_class, &op)) return kInvalidParameter;
  InSet set;
  if (op == kOpArrayConstant) {
    if (const uint32_t rc = CompileArray(b, left, &set); rc != kOk) return rc;
  } else if (op == kOpListElement) {
    if (const uint32_t rc = CompileList(b, depth + 1, std::numeric_limits<size_t>::max(), &set.elements); rc != kOk)
      return rc;
    // Each element takes the left operand's type once, here.
    // (BCD elements of the left operand's type compare by value whatever
    // their precision.)
    for (Operand& e : set.elements) {
      // Skipping equal types here matters for BCD: Convert would emit a node even for the same
      // type, to apply the precision.
      if (e.type == left.type) continue;
      if (!CanConvert(e.type, left.type)) return kTypeMismatch;
      if (const uint32_t rc = Convert(e, left.type, left.precision, left.scale, &e); rc != kOk) return rc;
    }
  } else {
    return kInvalidParameter;
  }
  Node n;
  n.op = kOpIn;
  n.left = left;
  n.fn = InOp(left.type);
  n.type = kFldBool;
  n.width = 2;
  n.blank_rule = kLeftBlanks;
  // The index is taken just before the set is added. An element may contain an in of its own,
  // which has added its set by now.
  n.aux = static_cast<uint32_t>(c_->in_sets.size());
  c_->in_sets.push_back(std::move(set));
  // Not foldable: Emit would look only at the left operand and could freeze a result that depends
  // on elements read from the record.
  return Emit(n, 1, false, out);
}

// Copies the array's bytes into the arena and records each element as an offset and a size.
// Offsets stay valid when the arena grows and moves; pointers would not.
uint32_t Compiler::CompileArray(uint16_t ref, const Operand& left, InSet* set) {
  uint16_t type = 0;
  uint16_t total = 0;
  uint16_t element_width = 0;
  uint16_t count = 0;
  uint16_t offset = 0;
  const uint8_t* bytes = nullptr;
  if (!reader_.NodeField(ref, 0, &type) || !reader_.NodeField(ref, 1, &total) ||
      !reader_.NodeField(ref, 2, &element_width) || !reader_.NodeField(ref, 3, &count) ||
      !reader_.NodeField(ref, 4, &offset) || !reader_.Literal(offset, total, &bytes) || !IsConstantType(type))
    return kInvalidParameter;
  Loc loc;
  if (const uint32_t rc = NewSlot(total, &loc); rc != kOk) return rc;
  if (total > 0) std::memcpy(c_->arena.data() + loc.value, bytes, total);
  if (type == kFldZString) {
    // Count NUL-terminated strings, one after another.
    size_t at = 0;
    // With the 5 bytes "ab", NUL, "c", NUL and a count of 2, the items start at 0 and 3 and have
    // sizes 3 and 2, terminators included. A string that has no NUL before the end of the array
    // makes the block invalid.
    for (uint16_t i = 0; i < count; ++i) {
      const void* end = at < total ? std::memchr(bytes + at, 0, total - at) : nullptr;
      if (end == nullptr) return kInvalidParameter;
      const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (bytes + at));
      set->items.push_back({static_cast<uint32_t>(loc.value + at), static_cast<uint32_t>(length + 1)});
      at += length + 1;
    }
  } else {
    // The cast makes this an unsigned 32-bit product, which holds even 65535 times 65535. Elements
    // narrower than their type's fixed size are refused, as reading one would run into the next.
    if (static_cast<uint32_t>(count) * element_width > total || element_width < FixedValueSize(type))
      return kInvalidParameter;
    for (uint16_t i = 0; i < count; ++i)
      set->items.push_back(
          {static_cast<uint32_t>(loc.value + static_cast<uint32_t>(i) * element_width), element_width});
  }
  // Unlike list elements, array elements are not converted, so their type must be exactly that of
  // the left operand.
  return type == left.type ? kOk : kTypeMismatch;
}

}  // namespace tabulon::engine::expr
