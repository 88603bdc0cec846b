// Boolean operations (and, or and not on truth values, never blank), is
// blank and is not blank, equality of fixed bytes, assign (the left value
// written into the result's type and width) and in over a list or an
// array constant.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/expression/number_values.h"
#include "engine/expression/ops.h"
#include "engine/expression/string_values.h"
#include "engine/expression/value_types.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/collation.h"

namespace tabulon::engine::expr {
namespace {

using namespace expr_block;

bool Truth(const Frame& f, const Operand& o) { return Load<uint16_t>(ValueOf(f, o)) != 0; }

void And(const Node& n, Frame& f) { StoreBool(n, f, Truth(f, n.left) && Truth(f, n.right)); }
void Or(const Node& n, Frame& f) { StoreBool(n, f, Truth(f, n.left) || Truth(f, n.right)); }
void Not(const Node& n, Frame& f) { StoreBool(n, f, !Truth(f, n.left)); }
void IsBlankOp(const Node& n, Frame& f) { StoreBool(n, f, IsBlank(f, n.left)); }
void IsNotBlankOp(const Node& n, Frame& f) { StoreBool(n, f, !IsBlank(f, n.left)); }

// Fixed bytes of two widths: equal when the shorter one's bytes start the
// longer one and the rest of that is zero.
bool SameBytes(const uint8_t* a, uint32_t a_width, const uint8_t* b, uint32_t b_width) {
  const uint32_t common = std::min(a_width, b_width);
  if (common > 0 && std::memcmp(a, b, common) != 0) return false;
  const uint8_t* rest = a_width > b_width ? a + common : b + common;
  const uint32_t extra = std::max(a_width, b_width) - common;
  for (uint32_t i = 0; i < extra; ++i)
    if (rest[i] != 0) return false;
  return true;
}

template <bool Equal>
void BytesCompare(const Node& n, Frame& f) {
  const bool same = SameBytes(ValueOf(f, n.left), n.left.width, ValueOf(f, n.right), n.right.width);
  StoreBool(n, f, same == Equal);
}

void AssignAnsi(const Node& n, Frame& f) { WriteAnsi(Out(n, f), n.width, AnsiText(f, n.left), f.context->code_page); }

void AssignUtf16(const Node& n, Frame& f) { WriteUtf16(Out(n, f), n.width, Utf16Text(f, n.left, &f.context->wide_a)); }

void AssignBytes(const Node& n, Frame& f) {
  const uint32_t copied = std::min(n.left.width, n.width);
  uint8_t* out = Out(n, f);
  if (copied > 0) std::memcpy(out, ValueOf(f, n.left), copied);
  std::memset(out + copied, 0, n.width - copied);
}

// Whether an element of the left operand's type (its slot `width` bytes)
// equals the left value.
bool ElementMatches(const Node& n, Frame& f, const uint8_t* element, uint32_t width) {
  ExpressionContext& c = *f.context;
  const uint8_t* value = ValueOf(f, n.left);
  switch (n.left.type) {
    case kFldZString:
      nls::AnsiToUtf16(AnsiText(element, width), c.code_page, &c.wide_b);
      return nls::CompareStringUtf16(c.lcid, nls::kSortStringSort, c.wide_a, c.wide_b) == 0;
    case kFldWideString: {
      const std::u16string_view b = Utf16Text(element, width, &c.wide_b);
      return b.size() == c.wide_a.size() && nls::CompareStringUtf16(c.lcid, nls::kSortStringSort, c.wide_a, b) == 0;
    }
    case kFldBcd:
    case kFldFmtBcd: {
      Number a;
      Number b;
      return ReadNumber(n.left.type, value, n.left.width, &a) && ReadNumber(n.left.type, element, width, &b) &&
             AsFloat(a) == AsFloat(b);
    }
    case kFldBytes: return SameBytes(value, n.left.width, element, width);
    default: {
      const uint32_t size = FixedValueSize(n.left.type);
      return size <= width && std::memcmp(value, element, size) == 0;
    }
  }
}

void In(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  // The left string once in UTF-16.
  if (n.left.type == kFldZString) nls::AnsiToUtf16(AnsiText(f, n.left), c.code_page, &c.wide_a);
  if (n.left.type == kFldWideString) (void)Utf16Text(f, n.left, &c.wide_a);
  const InSet& set = c.in_sets[n.aux];
  bool found = false;
  for (const Operand& e : set.elements) {
    // A blank element (a blank field, a constant that did not convert)
    // matches nothing.
    if (IsBlank(f, e)) continue;
    if (ElementMatches(n, f, ValueOf(f, e), e.width)) {
      found = true;
      break;
    }
  }
  for (size_t i = 0; !found && i < set.items.size(); ++i)
    found = ElementMatches(n, f, f.base[kBaseArena] + set.items[i].at, set.items[i].size);
  StoreBool(n, f, found);
}

}  // namespace

OpFn BytesOp(uint32_t op) {
  if (op == kOpEqual) return BytesCompare<true>;
  if (op == kOpNotEqual) return BytesCompare<false>;
  return nullptr;
}

OpFn LogicOp(uint32_t op) {
  switch (op) {
    case kOpAnd: return And;
    case kOpOr: return Or;
    case kOpNot: return Not;
    case kOpIsBlank: return IsBlankOp;
    case kOpIsNotBlank: return IsNotBlankOp;
    default: return nullptr;
  }
}

OpFn AssignOp(int32_t type) {
  if (type == kFldZString) return AssignAnsi;
  if (type == kFldWideString) return AssignUtf16;
  return AssignBytes;
}

OpFn InOp(int32_t type) { return type == kFldBlob ? nullptr : In; }

}  // namespace tabulon::engine::expr
