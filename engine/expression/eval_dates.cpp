// Date and time operations: comparisons (dates and times as i32, date-times
// as floats, time stamps field by field), differences, and moving a value
// by a float number of days (dates, date-times, time stamps) or hours
// (times). Results beyond their type's range are blank.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/expression/ops.h"
#include "engine/text/calendar.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::expr {
namespace {

using namespace expr_block;

// Supplies the operations for comparing, subtracting and shifting date and time values. DateOp
// picks a function from the operator and the two operand types and returns nullptr for a pair it
// doesn't support; the chosen function later reads its operands through the frame and writes its
// result to the node's slot. Signs and stamp types are template arguments, so one body serves both
// directions and both stamp layouts. Where a result can't be held, the function marks it blank and
// still writes zero, so no old bytes stay in the slot.
constexpr long double kMinI32 = -2147483647.0L;
// The range is symmetric, so -2147483648 counts as out of range although an i32 could hold it.
constexpr long double kMaxI32 = 2147483647.0L;
constexpr double kMsPerHour = 3600000.0;

// The i32 of a date or time moved by `amount` (already in its unit): blank
// when NaN or out of range.
void StoreMovedI32(const Node& n, Frame& f, int32_t value, long double amount) {
  const long double r = static_cast<long double>(value) + std::trunc(amount);
  if (!(r >= kMinI32 && r <= kMaxI32)) {
    SetBlank(n, f);
    Store<int32_t>(Out(n, f), 0);
    return;
  }
  Store<int32_t>(Out(n, f), static_cast<int32_t>(r));
}

template <int Sign>
void DatePlusDays(const Node& n, Frame& f) {
  // The fraction of a day is dropped before the sign is applied: day 100 minus 2.9 gives 98.
  StoreMovedI32(n, f, Load<int32_t>(ValueOf(f, n.left)),
                Sign * std::trunc(static_cast<long double>(Load<double>(ValueOf(f, n.right)))));
}

template <int Sign>
void TimePlusHours(const Node& n, Frame& f) {
  // Hours become milliseconds before truncation, so fractions count: 3600000 plus 1.5 hours gives
  // 9000000. The result isn't wrapped at midnight.
  StoreMovedI32(n, f, Load<int32_t>(ValueOf(f, n.left)),
                Sign * std::trunc(static_cast<long double>(Load<double>(ValueOf(f, n.right))) * kMsPerHour));
}

void DateMinusDate(const Node& n, Frame& f) {
  const double a = Load<int32_t>(ValueOf(f, n.left));
  const double b = Load<int32_t>(ValueOf(f, n.right));
  // A double holds the difference of two i32 values exactly, so no range check is needed.
  Store<double>(Out(n, f), a - b);
}

void TimeMinusTime(const Node& n, Frame& f) {
  // Widening the left side makes the whole subtraction 64-bit, so the check below sees the true
  // difference instead of an overflowed one.
  const int64_t r = static_cast<int64_t>(Load<int32_t>(ValueOf(f, n.left))) - Load<int32_t>(ValueOf(f, n.right));
  if (r < -2147483647 || r > 2147483647) {
    SetBlank(n, f);
    Store<int32_t>(Out(n, f), 0);
    return;
  }
  Store<int32_t>(Out(n, f), static_cast<int32_t>(r));
}

void StoreFiniteDouble(const Node& n, Frame& f, double r) {
  if (!std::isfinite(r)) {
    SetBlank(n, f);
    r = 0;
  }
  Store<double>(Out(n, f), r);
}

template <int Sign>
void DateTimePlusDays(const Node& n, Frame& f) {
  const double a = Load<double>(ValueOf(f, n.left));
  const double days = Load<double>(ValueOf(f, n.right));
  // Date-times are in milliseconds, so unlike with plain dates half a day counts, as 12 hours.
  StoreFiniteDouble(n, f, a + Sign * days * static_cast<double>(kMsPerDay));
}

void DateTimeMinusDateTime(const Node& n, Frame& f) {
  const double a = Load<double>(ValueOf(f, n.left));
  const double b = Load<double>(ValueOf(f, n.right));
  StoreFiniteDouble(n, f, (a - b) / static_cast<double>(kMsPerDay));
}

template <typename Stamp, int Sign>
void StampPlusDays(const Node& n, Frame& f) {
  Stamp stamp;
  std::memcpy(&stamp, ValueOf(f, n.left), sizeof stamp);
  const double days = Load<double>(ValueOf(f, n.right));
  if (!AddDaysToSqlTimeStamp(&stamp, Sign * days)) {
    SetBlank(n, f);
    std::memset(&stamp, 0, sizeof stamp);
  }
  std::memcpy(Out(n, f), &stamp, sizeof stamp);
}

template <typename Stamp>
void StampMinusStamp(const Node& n, Frame& f) {
  Stamp a;
  Stamp b;
  std::memcpy(&a, ValueOf(f, n.left), sizeof a);
  std::memcpy(&b, ValueOf(f, n.right), sizeof b);
  double x = 0;
  double y = 0;
  if (!SqlTimeStampToDateTime(a, &x) || !SqlTimeStampToDateTime(b, &y)) {
    SetBlank(n, f);
    Store<double>(Out(n, f), 0);
    return;
  }
  // Milliseconds become days with a fraction: stamps 36 hours apart give 1.5.
  Store<double>(Out(n, f), (x - y) / static_cast<double>(kMsPerDay));
}

template <typename Stamp, uint32_t Op>
void CompareStamps(const Node& n, Frame& f) {
  Stamp a;
  Stamp b;
  std::memcpy(&a, ValueOf(f, n.left), sizeof a);
  std::memcpy(&b, ValueOf(f, n.right), sizeof b);
  const int c = CompareSqlTimeStamps(a, b);
  bool r = false;
  switch (Op) {
    case kOpEqual: r = c == 0; break;
    case kOpNotEqual: r = c != 0; break;
    case kOpGreater: r = c > 0; break;
    case kOpLess: r = c < 0; break;
    case kOpGreaterOrEqual: r = c >= 0; break;
    default: r = c <= 0; break;
  }
  StoreBool(n, f, r);
}

template <typename Stamp>
OpFn CompareStampsFor(uint32_t op) {
  switch (op) {
    case kOpEqual: return CompareStamps<Stamp, kOpEqual>;
    case kOpNotEqual: return CompareStamps<Stamp, kOpNotEqual>;
    case kOpGreater: return CompareStamps<Stamp, kOpGreater>;
    case kOpLess: return CompareStamps<Stamp, kOpLess>;
    case kOpGreaterOrEqual: return CompareStamps<Stamp, kOpGreaterOrEqual>;
    case kOpLessOrEqual: return CompareStamps<Stamp, kOpLessOrEqual>;
    default: return nullptr;
  }
}

template <typename Stamp>
OpFn StampArithmetic(uint32_t op, int32_t right) {
  // DateOp has let through only add and subtract, so anything but add is subtract here.
  if (right == kFldFloat) return op == kOpAdd ? StampPlusDays<Stamp, 1> : StampPlusDays<Stamp, -1>;
  return op == kOpSubtract ? StampMinusStamp<Stamp> : nullptr;
}

}  // namespace

OpFn DateOp(uint32_t op, int32_t left, int32_t right) {
  // This test relies on the six comparison codes being consecutive, from kOpEqual to
  // kOpLessOrEqual.
  if (op >= kOpEqual && op <= kOpLessOrEqual) {
    if (left != right) return nullptr;
    switch (left) {
      case kFldDate:
      // Dates and times are stored as i32 and time stamps as double, so the number comparisons
      // serve them.
      case kFldTime: return NumberOp(op, kFldInt32);
      case kFldTimeStamp: return NumberOp(op, kFldFloat);
      case kFldDateTime: return CompareStampsFor<SqlTimeStamp>(op);
      case kFldDateTimeOffset: return CompareStampsFor<SqlTimeStampOffset>(op);
      default: return nullptr;
    }
  }
  if (op != kOpAdd && op != kOpSubtract) return nullptr;
  // The right side is a float amount, or the left's own type when subtracting. A date plus a date
  // stops here, and past this point a right side that isn't a float means a difference.
  if (right != kFldFloat && (right != left || op != kOpSubtract)) return nullptr;
  const bool add = op == kOpAdd;
  switch (left) {
    case kFldDate:
      if (right == kFldFloat) return add ? DatePlusDays<1> : DatePlusDays<-1>;
      return DateMinusDate;
    case kFldTime:
      if (right == kFldFloat) return add ? TimePlusHours<1> : TimePlusHours<-1>;
      return TimeMinusTime;
    case kFldTimeStamp:
      if (right == kFldFloat) return add ? DateTimePlusDays<1> : DateTimePlusDays<-1>;
      return DateTimeMinusDateTime;
    case kFldDateTime: return StampArithmetic<SqlTimeStamp>(op, right);
    case kFldDateTimeOffset: return StampArithmetic<SqlTimeStampOffset>(op, right);
    default: return nullptr;
  }
}

}  // namespace tabulon::engine::expr
