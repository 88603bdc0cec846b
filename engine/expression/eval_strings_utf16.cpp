// UTF-16 string operations: comparisons under the context's locale (a
// partial length cuts both sides for all six), concatenation cut to the
// result's width and like against a pattern compiled once when it is a
// constant.
#include <algorithm>
#include <string_view>

#include "engine/expression/ops.h"
#include "engine/expression/string_values.h"
#include "tabulon/engine/expression_block.h"
#include "platform/nls/collation.h"

namespace tabulon::engine::expr {
namespace {

using namespace expr_block;

// One collation call serves all six operators; only the test on its sign differs. Each operand has
// its own buffer, so the first view stays valid while the second is read.
template <uint32_t Op>
void Utf16Compare(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  std::u16string_view a = Utf16Text(f, n.left, &c.wide_a);
  std::u16string_view b = Utf16Text(f, n.right, &c.wide_b);
  if (n.partial != 0) {
    // The cut counts UTF-16 units. With a partial length of 2, "abc" and "abd" both become "ab",
    // so equal and greater-or-equal are true, and not equal is false.
    a = a.substr(0, std::min<size_t>(a.size(), n.partial));
    b = b.substr(0, std::min<size_t>(b.size(), n.partial));
  }
  const uint32_t flags = nls::kSortStringSort | (n.case_insensitive ? nls::kNormIgnoreCase : 0);
  const int r = nls::CompareStringUtf16(c.lcid, flags, a, b);
  bool v = false;
  if constexpr (Op == kOpEqual) v = r == 0;
  if constexpr (Op == kOpNotEqual) v = r != 0;
  if constexpr (Op == kOpGreater) v = r > 0;
  if constexpr (Op == kOpLess) v = r < 0;
  if constexpr (Op == kOpGreaterOrEqual) v = r >= 0;
  if constexpr (Op == kOpLessOrEqual) v = r <= 0;
  StoreBool(n, f, v);
}

// A blank operand adds nothing, so "ab" plus a blank gives "ab". The text is built in wide_c
// because the operands are read through wide_a and wide_b.
void Utf16Concat(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  c.wide_c.clear();
  if (!IsBlank(f, n.left)) c.wide_c.append(Utf16Text(f, n.left, &c.wide_a));
  if (!IsBlank(f, n.right)) c.wide_c.append(Utf16Text(f, n.right, &c.wide_b));
  WriteUtf16(Out(n, f), n.width, c.wide_c);
}

void Utf16Like(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  const std::u16string_view text = Utf16Text(f, n.left, &c.wide_a);
  const LikeSlot& slot = c.likes[n.aux];
  // A pattern compiled beforehand is used as it is. Otherwise the right operand is read and
  // compiled again on every evaluation, which is the slow way.
  if (slot.wide) {
    StoreBool(n, f, slot.wide->Matches(text));
    return;
  }
  LikeOptions options;
  options.case_insensitive = n.case_insensitive;
  const Utf16LikePattern pattern(Utf16Text(f, n.right, &c.wide_b), kLikeEscapeUtf16, options);
  StoreBool(n, f, pattern.Matches(text));
}

}  // namespace

// Here kOpAdd means concatenation; the other arithmetic codes have no string version and give
// nullptr.
OpFn Utf16Op(uint32_t op) {
  switch (op) {
    case kOpEqual: return Utf16Compare<kOpEqual>;
    case kOpNotEqual: return Utf16Compare<kOpNotEqual>;
    case kOpGreater: return Utf16Compare<kOpGreater>;
    case kOpLess: return Utf16Compare<kOpLess>;
    case kOpGreaterOrEqual: return Utf16Compare<kOpGreaterOrEqual>;
    case kOpLessOrEqual: return Utf16Compare<kOpLessOrEqual>;
    case kOpAdd: return Utf16Concat;
    case kOpLike: return Utf16Like;
    default: return nullptr;
  }
}

}  // namespace tabulon::engine::expr
