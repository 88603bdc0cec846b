// Number operations: comparisons of booleans, integers, floats and singles,
// and the arithmetic of i16, i32, i64 (exact, range-checked), float and
// single (computed in extended precision). Division by zero, overflow and
// results that are not finite are blank.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/expression/ops.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::expr {
namespace {

using namespace expr_block;

// The operator is resolved at compile time. Whatever is not one of the first five falls through to
// less-or-equal, so instantiate this only with the six comparison codes.
template <uint32_t Op, typename T>
bool Compare(T a, T b) {
  if constexpr (Op == kOpEqual) return a == b;
  if constexpr (Op == kOpNotEqual) return a != b;
  if constexpr (Op == kOpGreater) return a > b;
  if constexpr (Op == kOpLess) return a < b;
  if constexpr (Op == kOpGreaterOrEqual) return a >= b;
  return a <= b;
}

// Both slots are read as the same T, so the operands must already share one type; nothing is
// widened or converted here.
template <typename T, uint32_t Op>
void CompareOp(const Node& n, Frame& f) {
  StoreBool(n, f, Compare<Op>(Load<T>(ValueOf(f, n.left)), Load<T>(ValueOf(f, n.right))));
}

// Booleans compare as truth values.
template <uint32_t Op>
void CompareBoolOp(const Node& n, Frame& f) {
  // Any nonzero word becomes 1 before the comparison, so 1 and 0xFFFF are equal, and true is
  // greater than false.
  const int a = Load<uint16_t>(ValueOf(f, n.left)) != 0;
  const int b = Load<uint16_t>(ValueOf(f, n.right)) != 0;
  StoreBool(n, f, Compare<Op>(a, b));
}

// Floats: equal within an absolute tolerance; every other comparison exact
// (so not equal is no negation of equal).
template <typename T, uint32_t Op>
void CompareFloatOp(const Node& n, Frame& f) {
  const T a = Load<T>(ValueOf(f, n.left));
  const T b = Load<T>(ValueOf(f, n.right));
  if constexpr (Op == kOpEqual) {
    constexpr T kTolerance = std::is_same_v<T, double> ? static_cast<T>(1e-15) : static_cast<T>(1e-7);
    // The exact test comes first because the tolerance can vanish in rounding: at 1e6 a double
    // minus 1e-15 is the same double, and the strict bounds would then reject even identical
    // values. The same goes for infinities. Near 0.3 the tolerance works: 0.1 + 0.2 equals 0.3
    // here, while not equal and greater are also true for that pair.
    StoreBool(n, f, a == b || (b > a - kTolerance && b < a + kTolerance));
  } else {
    StoreBool(n, f, Compare<Op>(a, b));
  }
}

// Turns the run-time operator into a ready function, so that no operator switch is left for the
// evaluation itself. Codes other than comparisons give nullptr.
template <typename T>
OpFn CompareFor(uint32_t op) {
  switch (op) {
    case kOpEqual: return CompareOp<T, kOpEqual>;
    case kOpNotEqual: return CompareOp<T, kOpNotEqual>;
    case kOpGreater: return CompareOp<T, kOpGreater>;
    case kOpLess: return CompareOp<T, kOpLess>;
    case kOpGreaterOrEqual: return CompareOp<T, kOpGreaterOrEqual>;
    case kOpLessOrEqual: return CompareOp<T, kOpLessOrEqual>;
    default: return nullptr;
  }
}

// Needs no type parameter, since CompareBoolOp always reads 16-bit words.
OpFn CompareBoolFor(uint32_t op) {
  switch (op) {
    case kOpEqual: return CompareBoolOp<kOpEqual>;
    case kOpNotEqual: return CompareBoolOp<kOpNotEqual>;
    case kOpGreater: return CompareBoolOp<kOpGreater>;
    case kOpLess: return CompareBoolOp<kOpLess>;
    case kOpGreaterOrEqual: return CompareBoolOp<kOpGreaterOrEqual>;
    case kOpLessOrEqual: return CompareBoolOp<kOpLessOrEqual>;
    default: return nullptr;
  }
}

// Separate from CompareFor so that equal gets its tolerance.
template <typename T>
OpFn CompareFloatFor(uint32_t op) {
  switch (op) {
    case kOpEqual: return CompareFloatOp<T, kOpEqual>;
    case kOpNotEqual: return CompareFloatOp<T, kOpNotEqual>;
    case kOpGreater: return CompareFloatOp<T, kOpGreater>;
    case kOpLess: return CompareFloatOp<T, kOpLess>;
    case kOpGreaterOrEqual: return CompareFloatOp<T, kOpGreaterOrEqual>;
    case kOpLessOrEqual: return CompareFloatOp<T, kOpLessOrEqual>;
    default: return nullptr;
  }
}

// The range of an integer result: i32 leaves out -2^31.
template <typename T>
constexpr int64_t kLowest = std::numeric_limits<T>::min();
// So -2147483647 - 1 is blank as an i32, although the type could hold it. An i16 may still be
// -32768.
template <>
constexpr int64_t kLowest<int32_t> = -2147483647;

// Operands are widened to 64 bits first. Results of i16 and i32 always fit there and are caught by
// the range check further down: 200 * 200 as i16 is 40000, above 32767, so the result is blank.
// The overflow built-ins matter for i64 only.
template <typename T, uint32_t Op>
void IntegerArithmeticOp(const Node& n, Frame& f) {
  const int64_t a = Load<T>(ValueOf(f, n.left));
  const int64_t b = Load<T>(ValueOf(f, n.right));
  int64_t r = 0;
  bool overflow = false;
  if constexpr (Op == kOpAdd) overflow = __builtin_add_overflow(a, b, &r);
  if constexpr (Op == kOpSubtract) overflow = __builtin_sub_overflow(a, b, &r);
  if constexpr (Op == kOpMultiply) overflow = __builtin_mul_overflow(a, b, &r);
  if constexpr (Op == kOpDivide) {
    // The quotient truncates toward zero; only -2^63 / -1 overflows.
    overflow = b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1);
    if (!overflow) r = a / b;
  }
  // The overflow flag has to be tested as well as the range, because a wrapped i64 result always
  // lies within the range.
  if (overflow || r < kLowest<T> || r > static_cast<int64_t>(std::numeric_limits<T>::max())) {
    SetBlank(n, f);
    // A blank result still gets a defined value, zero, in its slot.
    r = 0;
  }
  Store<T>(Out(n, f), static_cast<T>(r));
}

// Floats and singles: extended precision, stored back in the type; a
// result beyond the type's range (or NaN) is blank.
template <typename T, uint32_t Op>
void FloatArithmeticOp(const Node& n, Frame& f) {
  const long double a = Load<T>(ValueOf(f, n.left));
  const long double b = Load<T>(ValueOf(f, n.right));
  long double r = 0;
  if constexpr (Op == kOpAdd) r = a + b;
  if constexpr (Op == kOpSubtract) r = a - b;
  if constexpr (Op == kOpMultiply) r = a * b;
  // The zero here only avoids the division; the check below makes the result blank, for 0 / 0 too.
  // Negative zero compares equal to 0 and is treated alike.
  if constexpr (Op == kOpDivide) r = b == 0 ? 0 : a / b;
  constexpr long double kMax = std::numeric_limits<T>::max();
  // Written as a negated <= because NaN fails every comparison and so ends up blank as well. The
  // check runs before the value is narrowed to T: 3e38 + 3e38 in singles is 6e38, above the
  // maximum of about 3.4e38, and becomes blank instead of infinite.
  if ((Op == kOpDivide && b == 0) || !(std::fabs(r) <= kMax)) {
    SetBlank(n, f);
    r = 0;
  }
  Store<T>(Out(n, f), static_cast<T>(r));
}

// Fn is a class template because C++ does not accept a function template as a template argument.
// That is why the two small structs below wrap the operations and hand them out through Get.
template <typename T, template <typename, uint32_t> class Fn>
OpFn ArithmeticFor(uint32_t op) {
  switch (op) {
    case kOpAdd: return Fn<T, kOpAdd>::Get();
    case kOpSubtract: return Fn<T, kOpSubtract>::Get();
    case kOpMultiply: return Fn<T, kOpMultiply>::Get();
    case kOpDivide: return Fn<T, kOpDivide>::Get();
    default: return nullptr;
  }
}

template <typename T, uint32_t Op>
struct IntegerArithmetic {
  static OpFn Get() { return IntegerArithmeticOp<T, Op>; }
};
template <typename T, uint32_t Op>
struct FloatArithmetic {
  static OpFn Get() { return FloatArithmeticOp<T, Op>; }
};

// Relies on the six comparison codes being consecutive, with kOpEqual the lowest and
// kOpLessOrEqual the highest. A code added between them would be taken for a comparison.
bool IsComparison(uint32_t op) { return op >= kOpEqual && op <= kOpLessOrEqual; }

}  // namespace

// One type covers both operands. Comparisons exist for more types than arithmetic: booleans, 8-bit
// and unsigned integers can be compared, but adding them gives nullptr, as does any unlisted type.
OpFn NumberOp(uint32_t op, int32_t type) {
  if (IsComparison(op)) {
    switch (type) {
      case kFldBool: return CompareBoolFor(op);
      case kFldInt8: return CompareFor<int8_t>(op);
      case kFldUInt8: return CompareFor<uint8_t>(op);
      case kFldInt16: return CompareFor<int16_t>(op);
      case kFldUInt16: return CompareFor<uint16_t>(op);
      case kFldInt32: return CompareFor<int32_t>(op);
      case kFldUInt32: return CompareFor<uint32_t>(op);
      case kFldInt64: return CompareFor<int64_t>(op);
      case kFldUInt64: return CompareFor<uint64_t>(op);
      case kFldFloat: return CompareFloatFor<double>(op);
      case kFldSingle: return CompareFloatFor<float>(op);
      default: return nullptr;
    }
  }
  switch (type) {
    case kFldInt16: return ArithmeticFor<int16_t, IntegerArithmetic>(op);
    case kFldInt32: return ArithmeticFor<int32_t, IntegerArithmetic>(op);
    case kFldInt64: return ArithmeticFor<int64_t, IntegerArithmetic>(op);
    case kFldFloat: return ArithmeticFor<double, FloatArithmetic>(op);
    case kFldSingle: return ArithmeticFor<float, FloatArithmetic>(op);
    default: return nullptr;
  }
}

}  // namespace tabulon::engine::expr
