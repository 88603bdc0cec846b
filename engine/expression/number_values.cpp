// Numeric values of every numeric type read into and written from one
// exact-or-extended form, with the range checks of integer targets.
#include "engine/expression/number_values.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/expression/compiled.h"
#include "engine/expression/value_types.h"
#include "engine/text/bcd.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::expr {
namespace {

// Moves numbers between typed slots and one common Number, which holds either an exact 128-bit
// integer or a long double. ReadNumber fills it from a slot and WriteNumber puts it back as a
// possibly different type. Integer targets go through IntegerOf, which drops the fraction, and
// then StoreInteger, which checks the range before narrowing; float and BCD targets go through
// AsFloat. A value that does not fit gives false and a zeroed slot instead of a wrapped number.
template <typename T>
bool StoreInteger(Int128 v, uint8_t* out) {
  // Compared in 128 bits before the cast: 300 for a uint8_t is refused here, where the cast alone
  // would store 44.
  if (v < static_cast<Int128>(std::numeric_limits<T>::min()) || v > static_cast<Int128>(std::numeric_limits<T>::max()))
    return false;
  Store<T>(out, static_cast<T>(v));
  return true;
}

// Takes the whole part toward zero, so 2.9 gives 2 and -2.9 gives -2. The exact range of the
// target type is left to StoreInteger.
bool IntegerOf(const Number& n, Int128* out) {
  if (n.integer) {
    *out = n.i;
    return true;
  }
  // Every integer type fits in (-2^64, 2^64); beyond that nothing fits.
  const long double t = std::trunc(n.f);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  // Converting a float outside the integer's range would be undefined behaviour.
  if (!(t > -18446744073709551616.0L && t < 18446744073709551616.0L)) return false;
  *out = static_cast<Int128>(t);
  return true;
}

}  // namespace

// A fresh Number is marked as an integer, so the integer cases set only `i`, while float and BCD
// cases must clear the flag.
bool ReadNumber(int32_t type, const uint8_t* p, uint32_t width, Number* out) {
  *out = Number{};
  switch (type) {
    case kFldInt8: out->i = Load<int8_t>(p); return true;
    case kFldUInt8: out->i = Load<uint8_t>(p); return true;
    case kFldInt16: out->i = Load<int16_t>(p); return true;
    case kFldUInt16: out->i = Load<uint16_t>(p); return true;
    case kFldInt32: out->i = Load<int32_t>(p); return true;
    case kFldUInt32: out->i = Load<uint32_t>(p); return true;
    case kFldInt64: out->i = Load<int64_t>(p); return true;
    case kFldUInt64: out->i = Load<uint64_t>(p); return true;
    case kFldFloat:
      out->integer = false;
      out->f = Load<double>(p);
      return true;
    case kFldSingle:
      out->integer = false;
      out->f = Load<float>(p);
      return true;
    case kFldBcd:
    case kFldFmtBcd: {
      BcdValue bcd{};
      // A slot may be shorter than a full BCD value; the bytes it lacks stay zero from the
      // initialisation above.
      std::memcpy(&bcd, p, std::min<size_t>(width, sizeof bcd));
      out->integer = false;
      return BcdToFloat(&out->f, bcd) == 0;
    }
    default: return false;
  }
}

long double AsFloat(const Number& n) { return n.integer ? static_cast<long double>(n.i) : n.f; }

bool WriteNumber(int32_t type, const Number& n, int32_t precision, int32_t scale, uint8_t* out, uint32_t width) {
  // A BCD slot of 10 bytes gives 10 here, not 34. Both the BCD copy and the clearing on failure
  // rely on this bound to stay inside the slot.
  const uint32_t size = std::min(ResultWidth(type), width);
  bool ok = false;
  Int128 v = 0;
  switch (type) {
    case kFldInt8: ok = IntegerOf(n, &v) && StoreInteger<int8_t>(v, out); break;
    case kFldUInt8: ok = IntegerOf(n, &v) && StoreInteger<uint8_t>(v, out); break;
    case kFldInt16: ok = IntegerOf(n, &v) && StoreInteger<int16_t>(v, out); break;
    case kFldUInt16: ok = IntegerOf(n, &v) && StoreInteger<uint16_t>(v, out); break;
    case kFldInt32: ok = IntegerOf(n, &v) && StoreInteger<int32_t>(v, out); break;
    case kFldUInt32: ok = IntegerOf(n, &v) && StoreInteger<uint32_t>(v, out); break;
    case kFldInt64: ok = IntegerOf(n, &v) && StoreInteger<int64_t>(v, out); break;
    case kFldUInt64: ok = IntegerOf(n, &v) && StoreInteger<uint64_t>(v, out); break;
    case kFldFloat: {
      const long double f = AsFloat(n);
      // Infinity is refused, but NaN passes, because its comparison is false before the negation.
      // The test precedes the cast since narrowing an out-of-range value is undefined.
      ok = !(std::fabs(f) > DBL_MAX);
      if (ok) Store<double>(out, static_cast<double>(f));
      break;
    }
    case kFldSingle: {
      const long double f = AsFloat(n);
      // The limit is that of the smaller type: 1e39 fails here although the double case above
      // accepts it.
      ok = !(std::fabs(f) > FLT_MAX);
      if (ok) Store<float>(out, static_cast<float>(f));
      break;
    }
    case kFldBcd:
    case kFldFmtBcd: {
      BcdValue bcd{};
      ok = FloatToBcd(&bcd, AsFloat(n), precision, scale) == 0;
      if (ok) std::memcpy(out, &bcd, size);
      break;
    }
    default: break;
  }
  // Also reached for a type without a case, where `ok` is still false; a type of width 0 clears
  // nothing.
  if (!ok) std::memset(out, 0, size);
  return ok;
}

bool TruncToInt64(long double value, int64_t* out) {
  const long double t = std::trunc(value);
  // The upper bound is exclusive because 2^63 is one more than the largest i64, while -2^63 itself
  // fits. NaN fails both comparisons.
  if (!(t >= -9223372036854775808.0L && t < 9223372036854775808.0L)) return false;
  *out = static_cast<int64_t>(t);
  return true;
}

}  // namespace tabulon::engine::expr
