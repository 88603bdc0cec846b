// ANSI string operations: comparisons under the context's locale (string
// sort, case ignored on request) with the partial-length and "FixedChar"
// rules of equal and not equal, concatenation cut to the result's width,
// and like against a pattern compiled once when it is a constant; like
// over blob fields reads the blob's bytes.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/expression/ops.h"
#include "engine/expression/string_values.h"
#include "engine/text/calendar.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"
#include "platform/nls/collation.h"

namespace tabulon::engine::expr {
namespace {

using namespace expr_block;

constexpr size_t kWhole = static_cast<size_t>(-1);

uint32_t Flags(const Node& n) { return nls::kSortStringSort | (n.case_insensitive ? nls::kNormIgnoreCase : 0); }

// Compares two code-page strings, each cut to at most `a_chars` and
// `b_chars` characters (kWhole: all of it).
int CompareAnsi(const Node& n, Frame& f, std::string_view a, std::string_view b, size_t a_chars = kWhole,
                size_t b_chars = kWhole) {
  ExpressionContext& c = *f.context;
  nls::AnsiToUtf16(a, c.code_page, &c.wide_a);
  nls::AnsiToUtf16(b, c.code_page, &c.wide_b);
  std::u16string_view x = c.wide_a;
  std::u16string_view y = c.wide_b;
  if (a_chars != kWhole) x = x.substr(0, std::min(x.size(), a_chars));
  if (b_chars != kWhole) y = y.substr(0, std::min(y.size(), b_chars));
  return nls::CompareStringUtf16(c.lcid, Flags(n), x, y);
}

void AnsiEqual(const Node& n, Frame& f) {
  std::string_view a = AnsiText(f, n.left);
  std::string_view b = AnsiText(f, n.right);
  if (n.partial != 0) {
    StoreBool(n, f, CompareAnsi(n, f, a, b, n.partial, n.partial) == 0);
    return;
  }
  if (n.left.field_id != 0 && n.left.sub_type == kSubTypeFixedChar) {
    // Trailing blanks do not count: both sides are cut to the longer of
    // their lengths without them, when that fits both slots.
    const size_t p = LongerWithoutTrailingBlanks(a, b);
    if (p < n.left.width && p < n.right.width) {
      a = a.substr(0, std::min(a.size(), p));
      b = b.substr(0, std::min(b.size(), p));
    }
  }
  StoreBool(n, f, CompareAnsi(n, f, a, b) == 0);
}

void AnsiNotEqual(const Node& n, Frame& f) {
  const std::string_view a = AnsiText(f, n.left);
  const std::string_view b = AnsiText(f, n.right);
  if (n.partial != 0) {
    // Only the field's side is cut.
    const bool left_side = n.left.field_id != 0;
    StoreBool(n, f, CompareAnsi(n, f, a, b, left_side ? n.partial : kWhole, left_side ? kWhole : n.partial) != 0);
    return;
  }
  StoreBool(n, f, CompareAnsi(n, f, a, b) != 0);
}

template <uint32_t Op>
void AnsiOrder(const Node& n, Frame& f) {
  const int c = CompareAnsi(n, f, AnsiText(f, n.left), AnsiText(f, n.right));
  bool r = false;
  if constexpr (Op == kOpGreater) r = c > 0;
  if constexpr (Op == kOpLess) r = c < 0;
  if constexpr (Op == kOpGreaterOrEqual) r = c >= 0;
  if constexpr (Op == kOpLessOrEqual) r = c <= 0;
  StoreBool(n, f, r);
}

void AnsiConcat(const Node& n, Frame& f) {
  std::string& text = f.context->narrow_a;
  text.clear();
  if (!IsBlank(f, n.left)) text.append(AnsiText(f, n.left));
  if (!IsBlank(f, n.right)) text.append(AnsiText(f, n.right));
  WriteAnsi(Out(n, f), n.width, text, f.context->code_page);
}

LikeOptions Options(const Node& n, const ExpressionContext& c) {
  LikeOptions options;
  options.case_insensitive = n.case_insensitive;
  options.lcid = c.lcid;
  options.code_page = c.code_page;
  return options;
}

// The pattern as code-page text, whatever its type.
std::string_view AnsiPattern(const Node& n, Frame& f) {
  if (n.right.type == kFldZString) return AnsiText(f, n.right);
  ExpressionContext& c = *f.context;
  const std::u16string_view wide = Utf16Text(f, n.right, &c.wide_b);
  nls::Utf16ToAnsi(wide, c.code_page, &c.narrow_b);
  return c.narrow_b;
}

bool MatchAnsi(const Node& n, Frame& f, std::string_view text) {
  const LikeSlot& slot = f.context->likes[n.aux];
  if (slot.ansi) return slot.ansi->Matches(text);
  const AnsiLikePattern pattern(AnsiPattern(n, f), kLikeEscape, Options(n, *f.context));
  return pattern.Matches(text);
}

void AnsiLike(const Node& n, Frame& f) { StoreBool(n, f, MatchAnsi(n, f, AnsiText(f, n.left))); }

// A blob's bytes; empty for an unknown blob or without a blob reader.
std::string_view BlobBytes(const Node& n, Frame& f) {
  const ExpressionBlobs* blobs = f.context->blobs;
  if (blobs == nullptr) return {};
  uint32_t size = 0;
  const uint8_t* data = blobs->BlobData(Load<int32_t>(ValueOf(f, n.left)), &size);
  if (data == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

void BlobLikeAnsi(const Node& n, Frame& f) {
  if (IsBlank(f, n.left)) {
    StoreBool(n, f, false);
    return;
  }
  StoreBool(n, f, MatchAnsi(n, f, BlobBytes(n, f)));
}

void BlobLikeWide(const Node& n, Frame& f) {
  if (IsBlank(f, n.left)) {
    StoreBool(n, f, false);
    return;
  }
  ExpressionContext& c = *f.context;
  const std::string_view bytes = BlobBytes(n, f);
  c.wide_c.resize(bytes.size() / 2);
  if (!c.wide_c.empty()) std::memcpy(c.wide_c.data(), bytes.data(), c.wide_c.size() * 2);
  const LikeSlot& slot = c.likes[n.aux];
  if (slot.wide) {
    StoreBool(n, f, slot.wide->Matches(c.wide_c));
    return;
  }
  std::u16string_view pattern;
  if (n.right.type == kFldWideString) {
    pattern = Utf16Text(f, n.right, &c.wide_b);
  } else {
    nls::AnsiToUtf16(AnsiText(f, n.right), c.code_page, &c.wide_b);
    pattern = c.wide_b;
  }
  const Utf16LikePattern compiled(pattern, kLikeEscapeUtf16, Options(n, c));
  StoreBool(n, f, compiled.Matches(c.wide_c));
}

}  // namespace

OpFn AnsiOp(uint32_t op) {
  switch (op) {
    case kOpEqual: return AnsiEqual;
    case kOpNotEqual: return AnsiNotEqual;
    case kOpGreater: return AnsiOrder<kOpGreater>;
    case kOpLess: return AnsiOrder<kOpLess>;
    case kOpGreaterOrEqual: return AnsiOrder<kOpGreaterOrEqual>;
    case kOpLessOrEqual: return AnsiOrder<kOpLessOrEqual>;
    case kOpAdd: return AnsiConcat;
    case kOpLike: return AnsiLike;
    default: return nullptr;
  }
}

OpFn BlobLikeOp(bool wide_text) { return wide_text ? BlobLikeWide : BlobLikeAnsi; }

}  // namespace tabulon::engine::expr
