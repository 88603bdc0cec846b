// Aggregate call nodes in modes 1 (a record joins the group) and 2 (it
// leaves): sum, avg (a running mean; dates and times keep a running sum),
// min and max (a leaving extreme asks for the group to be recomputed),
// count and count(*). Each node's state lies in the group accumulator:
// value, null indicator, u32 blank count, and for avg over dates and
// times an 8-byte float sum.
#include <cmath>
#include <cstring>

#include "engine/expression/date_values.h"
#include "engine/expression/number_values.h"
#include "engine/expression/ops.h"
#include "engine/expression/string_values.h"
#include "engine/expression/value_types.h"
#include "engine/text/bcd.h"
#include "engine/text/calendar.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"
#include "platform/nls/collation.h"

namespace tabulon::engine::expr {
namespace {

// Keeps running aggregate results up to date as records enter and leave a group. Accumulate takes
// one record at a time: it resets the node's state at the first one, settles count(*) and blank
// operands early, then sends the value to the mean, sum, extreme or count code and sets the null
// indicator. The records argument is the group's size before this change, and the blank count is
// also read before it; the arithmetic depends on both. Text comparisons use the context's wide_a
// and wide_b as scratch buffers, overwriting what they held.
uint8_t* Group(Frame& f) { return f.base[kBaseGroup]; }
void SetNull(const Node& n, Frame& f, bool blank) { Group(f)[n.out.null] = blank ? 1 : 0; }

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Orders two values of the argument's type; `a` is the operand, `b` the
// kept value.
int CompareValues(const Node& n, Frame& f, const uint8_t* a, const uint8_t* b) {
  ExpressionContext& c = *f.context;
  switch (n.type) {
    case kFldZString:
      // The operand is measured by the argument's width and the kept value by the node's own, as
      // the two slots may differ in size.
      nls::AnsiToUtf16(AnsiText(a, n.left.width), c.code_page, &c.wide_a);
      nls::AnsiToUtf16(AnsiText(b, n.width), c.code_page, &c.wide_b);
      return nls::CompareStringUtf16(c.lcid, nls::kSortStringSort, c.wide_a, c.wide_b);
    case kFldWideString: {
      const std::u16string_view x = Utf16Text(a, n.left.width, &c.wide_a);
      const std::u16string_view y = Utf16Text(b, n.width, &c.wide_b);
      return nls::CompareStringUtf16(c.lcid, nls::kSortStringSort, x, y);
    }
    case kFldInt8: return Order(Load<int8_t>(a), Load<int8_t>(b));
    case kFldUInt8: return Order(Load<uint8_t>(a), Load<uint8_t>(b));
    case kFldInt16: return Order(Load<int16_t>(a), Load<int16_t>(b));
    case kFldUInt16: return Order(Load<uint16_t>(a), Load<uint16_t>(b));
    case kFldDate:
    case kFldTime:
    case kFldInt32: return Order(Load<int32_t>(a), Load<int32_t>(b));
    case kFldUInt32: return Order(Load<uint32_t>(a), Load<uint32_t>(b));
    case kFldInt64: return Order(Load<int64_t>(a), Load<int64_t>(b));
    case kFldUInt64: return Order(Load<uint64_t>(a), Load<uint64_t>(b));
    case kFldFloat:
    case kFldTimeStamp: return Order(Load<double>(a), Load<double>(b));
    case kFldSingle: return Order(Load<float>(a), Load<float>(b));
    case kFldBcd:
    case kFldFmtBcd: {
      Number x;
      Number y;
      if (!ReadNumber(n.type, a, n.left.width, &x) || !ReadNumber(n.type, b, n.width, &y)) return 1;
      return Order(AsFloat(x), AsFloat(y));
    }
    case kFldDateTime: {
      SqlTimeStamp x;
      SqlTimeStamp y;
      std::memcpy(&x, a, sizeof x);
      std::memcpy(&y, b, sizeof y);
      return CompareSqlTimeStamps(x, y);
    }
    case kFldDateTimeOffset: {
      SqlTimeStampOffset x;
      SqlTimeStampOffset y;
      std::memcpy(&x, a, sizeof x);
      std::memcpy(&y, b, sizeof y);
      return CompareSqlTimeStamps(x, y);
    }
    default: return 1;
  }
}

void KeepOperand(const Node& n, Frame& f, const uint8_t* operand, uint8_t* value) {
  switch (n.type) {
    case kFldZString: WriteAnsi(value, n.width, AnsiText(operand, n.left.width), f.context->code_page); break;
    case kFldWideString: WriteUtf16(value, n.width, Utf16Text(operand, n.left.width, &f.context->wide_a)); break;
    // The smaller width bounds both the read and the write.
    default: std::memcpy(value, operand, std::min(n.width, n.left.width)); break;
  }
}

// The numeric or date-time value of the running result and the operand.
bool Numbers(const Node& n, Frame& f, const uint8_t* value, long double* current, long double* operand) {
  Number a;
  Number b;
  // A time stamp is stored as a plain double, so it skips ReadNumber.
  if (n.type == kFldTimeStamp) {
    *current = Load<double>(value);
    *operand = Load<double>(ValueOf(f, n.left));
    return true;
  }
  // The running value is read in the node's type and the operand in its own, which may be
  // different types.
  if (!ReadNumber(n.type, value, n.width, &a) || !ReadNumber(n.left.type, ValueOf(f, n.left), n.left.width, &b))
    return false;
  *current = AsFloat(a);
  *operand = AsFloat(b);
  return true;
}

bool StoreResult(const Node& n, long double v, uint8_t* value) {
  if (n.type == kFldTimeStamp) {
    if (!std::isfinite(v)) return false;
    Store<double>(value, static_cast<double>(v));
    return true;
  }
  Number r;
  r.integer = false;
  r.f = v;
  return WriteNumber(n.type, r, n.precision, n.scale, value, n.width);
}

// Avg over time stamps: the mean of their date-times, stored as a stamp.
bool StampMean(const Node& n, Frame& f, uint8_t* value, uint64_t k, int mode) {
  Moment current;
  Moment operand;
  if (!ReadMoment(n.type, value, &current) || !ReadMoment(n.type, ValueOf(f, n.left), &operand)) return false;
  const auto ms = [](const Moment& m) {
    return static_cast<long double>(m.days) * kMsPerDay + static_cast<long double>(m.ms);
  };
  long double mean = 0;
  // The old mean times its count restores the sum. A mean of 10 over k = 2 joined by 40 gives (20
  // + 40) / 3 = 20; when the last value leaves, mean stays 0.
  if (mode == 1) mean = (ms(current) * k + ms(operand)) / (k + 1);
  else if (k > 1) mean = (ms(current) * k - ms(operand)) / (k - 1);
  Moment m;
  if (!SplitChecked(static_cast<double>(std::trunc(mean)), &m)) return false;
  return WriteMoment(n.type, m, value);
}

// Avg over dates and times: a running float sum, the mean truncated.
void DateMean(const Node& n, Frame& f, uint8_t* value, uint64_t k, int mode) {
  uint8_t* g = Group(f);
  double sum = Load<double>(g + n.sum_at);
  const double operand = Load<int32_t>(ValueOf(f, n.left));
  // Dividing a kept sum avoids piling up truncation: 1, 2 and 3 give 6 / 3 = 2, while going on
  // from the truncated mean of 1 and 2 would give (1 * 2 + 3) / 3, cut to 1.
  sum += mode == 1 ? operand : -operand;
  Store<double>(g + n.sum_at, sum);
  // In mode 2 k is at least 1, because Accumulate returns early at 0, so the unsigned subtraction
  // can't wrap.
  const uint64_t count = mode == 1 ? k + 1 : k - 1;
  int32_t mean = 0;
  if (count > 0) {
    const double m = std::trunc(sum / static_cast<double>(count));
    // The range is checked first because casting a double outside int32_t is undefined.
    if (m >= -2147483648.0 && m <= 2147483647.0) mean = static_cast<int32_t>(m);
  }
  Store<int32_t>(value, mean);
}

}  // namespace

void ResetAggregate(const Node& n, Frame& f) {
  uint8_t* g = Group(f);
  std::memset(g + n.out.value, 0, n.width);
  if (IsBcd(n.type)) {
    // The zero is built by FloatToBcd so that it takes the node's precision and scale.
    BcdValue zero{};
    (void)FloatToBcd(&zero, 0, n.precision, n.scale);
    std::memcpy(g + n.out.value, &zero, std::min<size_t>(n.width, sizeof zero));
  }
  Store<uint32_t>(g + n.blank_count_at, 0);
  // Offset 0 means the node has no float sum; the group's header lies there, so no sum can.
  if (n.sum_at != 0) Store<double>(g + n.sum_at, 0);
  // The counts start as a real 0, the others as blank until a value that isn't blank joins.
  SetNull(n, f, n.aggregate != kAggCount && n.aggregate != kAggCountAll);
}

void Accumulate(const Node& n, Frame& f, int mode, uint32_t records) {
  uint8_t* g = Group(f);
  if (mode == 1 && records == 0) ResetAggregate(n, f);
  uint8_t* value = g + n.out.value;
  // Handled before the operand is looked at, since this kind counts records whatever they hold.
  if (n.aggregate == kAggCountAll) {
    if (mode == 2 && records == 0) return;
    Store<int32_t>(value, static_cast<int32_t>(mode == 1 ? records + 1 : records - 1));
    return;
  }
  // Five records with two blanks give k = 3, the count the means are built on.
  uint32_t blanks = Load<uint32_t>(g + n.blank_count_at);
  // The values seen so far that were not blank.
  const uint64_t k = records > blanks ? records - blanks : 0;
  if (IsBlank(f, n.left)) {
    if (mode == 1) ++blanks;
    else if (blanks > 0) --blanks;
    Store<uint32_t>(g + n.blank_count_at, blanks);
    return;
  }
  if (mode == 2 && k == 0) return;  // nothing left to take out
  bool ok = true;
  switch (n.aggregate) {
    case kAggSum:
    case kAggAvg: {
      if (n.aggregate == kAggAvg && (n.type == kFldDate || n.type == kFldTime)) {
        DateMean(n, f, value, k, mode);
        break;
      }
      if (n.aggregate == kAggAvg && (n.type == kFldDateTime || n.type == kFldDateTimeOffset)) {
        ok = StampMean(n, f, value, k, mode);
        break;
      }
      long double current = 0;
      long double operand = 0;
      ok = Numbers(n, f, value, &current, &operand);
      if (!ok) break;
      long double r = 0;
      if (n.aggregate == kAggSum) r = mode == 1 ? current + operand : current - operand;
      else if (mode == 1) r = (current * k + operand) / (k + 1);
      else if (k > 1) r = (current * k - operand) / (k - 1);
      ok = StoreResult(n, r, value);
      break;
    }
    case kAggMin:
    case kAggMax: {
      const uint8_t* operand = ValueOf(f, n.left);
      // With k at 0 the slot holds only the reset value, so there is nothing to compare with and a
      // joining operand is kept as it is.
      const int order = k == 0 ? 0 : CompareValues(n, f, operand, value);
      if (mode == 1) {
        if (k == 0 || (n.aggregate == kAggMin ? order < 0 : order > 0)) KeepOperand(n, f, operand, value);
      } else if (order == 0) {
        // The state holds only the one extreme, not the runner-up, so taking out a value equal to
        // it leaves the new one unknown. If the minimum is 3, a leaving 5 changes nothing and a
        // leaving 3 sets the flag.
        f.recompute = true;
      }
      break;
    }
    case kAggCount: Store<int32_t>(value, static_cast<int32_t>(mode == 1 ? k + 1 : k - 1)); break;
    default: break;
  }
  if (!ok) {
    SetNull(n, f, true);
    return;
  }
  // When the last value that isn't blank leaves (k = 1), the result turns blank again, but count
  // keeps its 0.
  if (mode == 1) SetNull(n, f, false);
  else if (k == 1 && n.aggregate != kAggCount) SetNull(n, f, true);
}

}  // namespace tabulon::engine::expr
