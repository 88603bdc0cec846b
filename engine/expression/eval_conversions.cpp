// Conversion operations: numbers to numbers (integers exactly, floats
// truncated toward zero for integer targets, BCD at the node's precision
// and scale; a value the target cannot hold is blank), dates and times to
// one another through day numbers and milliseconds, and ANSI text to
// UTF-16 and back in the context's code page.
#include <cstring>

#include "engine/expression/date_values.h"
#include "engine/expression/number_values.h"
#include "engine/expression/ops.h"
#include "engine/expression/string_values.h"
#include "engine/expression/value_types.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine::expr {
namespace {

// The common case of integers made floats, without the general path.
template <typename From>
void IntegerToFloat(const Node& n, Frame& f) {
  Store<double>(Out(n, f), static_cast<double>(Load<From>(ValueOf(f, n.left))));
}

void NumberToNumber(const Node& n, Frame& f) {
  Number v;
  if (!ReadNumber(n.left.type, ValueOf(f, n.left), n.left.width, &v) ||
      !WriteNumber(n.type, v, n.precision, n.scale, Out(n, f), n.width)) {
    SetBlank(n, f);
    std::memset(Out(n, f), 0, n.width);
  }
}

void MomentToMoment(const Node& n, Frame& f) {
  Moment m;
  if (!ReadMoment(n.left.type, ValueOf(f, n.left), &m) || !WriteMoment(n.type, m, Out(n, f))) {
    SetBlank(n, f);
    std::memset(Out(n, f), 0, n.width);
  }
}

void AnsiToUtf16(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  nls::AnsiToUtf16(AnsiText(f, n.left), c.code_page, &c.wide_a);
  WriteUtf16(Out(n, f), n.width, c.wide_a);
}

void Utf16ToAnsi(const Node& n, Frame& f) {
  ExpressionContext& c = *f.context;
  nls::Utf16ToAnsi(Utf16Text(f, n.left, &c.wide_a), c.code_page, &c.narrow_a);
  WriteAnsi(Out(n, f), n.width, c.narrow_a, c.code_page);
}

}  // namespace

OpFn ConversionOp(int32_t from, int32_t to) {
  if (IsNumeric(from) && IsNumeric(to)) {
    if (to == kFldFloat) {
      switch (from) {
        case kFldInt16: return IntegerToFloat<int16_t>;
        case kFldInt32: return IntegerToFloat<int32_t>;
        case kFldInt64: return IntegerToFloat<int64_t>;
        case kFldUInt16: return IntegerToFloat<uint16_t>;
        case kFldUInt32: return IntegerToFloat<uint32_t>;
        case kFldUInt64: return IntegerToFloat<uint64_t>;
        case kFldInt8: return IntegerToFloat<int8_t>;
        case kFldUInt8: return IntegerToFloat<uint8_t>;
        default: break;
      }
    }
    return NumberToNumber;
  }
  if (IsDateTime(from) && IsDateTime(to)) return MomentToMoment;
  if (from == kFldZString && to == kFldWideString) return AnsiToUtf16;
  if (from == kFldWideString && to == kFldZString) return Utf16ToAnsi;
  return nullptr;
}

}  // namespace tabulon::engine::expr
