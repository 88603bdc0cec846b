// Conversions between BCD values and extended-precision floats: rounding a
// float to a BCD of a given precision and scale (18 significant digits at
// most), and reading a BCD back as a float.
#include "engine/text/bcd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tabulon::engine {
namespace {

// The number of significant digits Float to BCD computes; a 64-bit integer
// holds them with room for the carry of rounding up.
constexpr int kComputedDigits = 18;
constexpr long double kComputedLimit = 1e18L;  // 10^18, exact
constexpr long double kComputedFloor = 1e17L;  // 10^17, exact

// Magnitudes from here on have at least 65 integer digits, more than any
// BCD can hold; rejecting them early keeps the powers of ten below small.
constexpr long double kTooLarge = 1e65L;

// The digits the BCD to float conversion accumulates exactly in 32 bits,
// and the last one it takes into account at all.
constexpr int kExactHeadDigits = 9;
constexpr int kCountedDigits = 19;

// 10^exponent for exponent >= 0, by repeated squaring in extended precision
// (exact up to 10^27).
long double PowerOfTen(int exponent) {
  long double result = 1.0L;
  long double square = 10.0L;
  while (exponent > 0) {
    if (exponent & 1) result *= square;
    square *= square;
    exponent >>= 1;
  }
  return result;
}

// magnitude × 10^exponent; a negative exponent divides, which rounds once
// where multiplying by a reciprocal would round twice.
long double ScaleByPowerOfTen(long double magnitude, int exponent) {
  return exponent >= 0 ? magnitude * PowerOfTen(exponent) : magnitude / PowerOfTen(-exponent);
}

// Nearest integer, ties to even, whatever the floating-point rounding mode.
// `x` is non-negative and at most 10^18.
uint64_t RoundHalfEven(long double x) {
  const long double whole = std::floor(x);
  const long double fraction = x - whole;  // exact
  uint64_t result = static_cast<uint64_t>(whole);
  if (fraction > 0.5L || (fraction == 0.5L && (result & 1) != 0)) ++result;
  return result;
}

int DecimalDigitCount(uint64_t n) {
  int count = 0;
  for (; n != 0; n /= 10) ++count;
  return count;
}

void SetDigit(BcdValue* bcd, int index, int digit) {
  uint8_t& pair = bcd->digits[index / 2];
  if (index % 2 == 0) {
    pair = static_cast<uint8_t>((pair & 0x0F) | (digit << 4));
  } else {
    pair = static_cast<uint8_t>((pair & 0xF0) | digit);
  }
}

}  // namespace

int FloatToBcd(BcdValue* dest, long double value, int precision, int scale) {
  if (precision < 0) precision = 0;
  if (scale < 0) scale = 0;
  if (precision == 0 && scale == 0) {
    precision = kBcdDefaultPrecision;
    scale = kBcdDefaultScale;
  }
  if (precision > kBcdMaxPrecision) precision = kBcdMaxPrecision;
  if (scale > precision) scale = precision;
  if (scale > kBcdMaxScale) scale = kBcdMaxScale;

  dest->precision = static_cast<uint8_t>(precision);
  dest->sign_scale = static_cast<uint8_t>(scale);
  std::memset(dest->digits, 0, static_cast<size_t>((precision + 1) / 2));

  // NaN, infinity, or surely too many integer digits.
  if (!std::isfinite(value) || std::fabs(value) >= kTooLarge) {
    dest->sign_scale |= kBcdSpecial;
    return 1;
  }
  if (value == 0) return 0;
  const long double magnitude = std::fabs(value);

  // Estimate the integer digits, floor(log10(magnitude)) + 1, from the
  // binary exponent: magnitude lies in [2^(e-1), 2^e) and log10(2) is taken
  // as 19728 / 65536 (the shift floors negative products too).
  int binary_exponent = 0;
  std::frexp(magnitude, &binary_exponent);
  const int integer_digits = (((binary_exponent - 1) * 19728) >> 16) + 1;

  // Scale so that the digits wanted (integer digits plus the scale, at most
  // 18 of them) lie before the point; the estimate may be one off, which
  // the comparisons with 10^18 and 10^17 correct.
  int exponent = std::min(scale, kComputedDigits - integer_digits);
  long double scaled = ScaleByPowerOfTen(magnitude, exponent);
  while (scaled >= kComputedLimit) scaled = ScaleByPowerOfTen(magnitude, --exponent);
  while (scaled < kComputedFloor && exponent < scale) {
    scaled = ScaleByPowerOfTen(magnitude, ++exponent);
  }

  uint64_t number = RoundHalfEven(scaled);
  if (number == 0) return 0;  // rounds to zero: no sign
  // Digit positions below the computed digits stay 0.
  const int trailing_zeros = scale - exponent;
  if (DecimalDigitCount(number) + trailing_zeros > precision) {
    dest->sign_scale |= kBcdSpecial;
    return 1;
  }
  for (int index = precision - 1 - trailing_zeros; number != 0; --index, number /= 10) {
    SetDigit(dest, index, static_cast<int>(number % 10));
  }
  if (value < 0) dest->sign_scale |= kBcdNegative;
  return 0;
}

int BcdToFloat(long double* dest, const BcdValue& bcd) {
  const int precision = bcd.precision;
  const int scale = bcd.scale();
  if (bcd.special() || precision > kBcdMaxPrecision || precision < scale) return 1;

  uint32_t head = 0;  // the first nine significant digits, exact
  long double value = 0.0L;
  int significant = 0;
  for (int index = 0; index < precision; ++index) {
    const int digit = bcd.digit(index);
    if (significant == 0 && digit == 0) continue;
    ++significant;
    if (significant <= kExactHeadDigits) {
      head = head * 10 + static_cast<uint32_t>(digit);
    } else if (significant <= kCountedDigits) {
      if (significant == kExactHeadDigits + 1) value = head;
      value = value * 10 + digit;  // exact: 19 digits fit the 64-bit mantissa
    } else {
      value *= 10;
    }
  }
  if (significant == 0) {
    *dest = 0.0L;
    return 0;
  }
  if (significant <= kExactHeadDigits) value = head;
  if (bcd.negative()) value = -value;
  if (scale > 0) value /= PowerOfTen(scale);
  *dest = value;
  return 0;
}

}  // namespace tabulon::engine
