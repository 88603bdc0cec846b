// Binary-coded decimal values as decimal fields hold them, and their
// conversions to and from extended-precision floats. Pure functions on
// caller-owned values; no shared state, safe from any thread.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace tabulon::engine {

// The extended float the engine computes with is the 10-byte IEEE extended
// format: long double on x86-64 Linux.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the 80-bit extended format");

inline constexpr int kBcdMaxPrecision = 64;
inline constexpr int kBcdMaxScale = 63;  // the scale has six bits
inline constexpr int kBcdDefaultPrecision = 32;
inline constexpr int kBcdDefaultScale = 15;
inline constexpr uint8_t kBcdNegative = 0x80;
inline constexpr uint8_t kBcdSpecial = 0x40;  // not a number: overflow or an invalid source
inline constexpr uint8_t kBcdScaleMask = 0x3F;

// A BCD value: byte 0 the number of digits, byte 1 the sign and special bits
// over the scale (digits after the decimal point), then the digits two per
// byte, the first one in the high nibble. The last of the `precision` digits
// is the last decimal. A record slot or packet may hold only the first
// 2 + (precision + 1) / 2 bytes; the conversions below touch no more.
struct BcdValue {
  uint8_t precision;
  uint8_t sign_scale;
  uint8_t digits[32];

  constexpr bool negative() const { return (sign_scale & kBcdNegative) != 0; }
  constexpr bool special() const { return (sign_scale & kBcdSpecial) != 0; }
  constexpr int scale() const { return sign_scale & kBcdScaleMask; }
  // Digit `index` (0 is the first, precision - 1 the last decimal).
  constexpr int digit(int index) const {
    const uint8_t pair = digits[index / 2];
    return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
  }
};
static_assert(sizeof(BcdValue) == 34);
static_assert(std::is_trivially_copyable_v<BcdValue> && std::is_standard_layout_v<BcdValue>);

// Stores `value` rounded (ties to even) to `scale` decimals in `dest`.
// Precision and scale both 0 mean 32 and 15; a precision above 64 becomes
// 64, a scale above the precision becomes the precision and one above 63
// becomes 63; negative ones count as 0. Only the first 18 significant digits
// are computed, further digit positions are 0. Returns 0, or 1 with the
// special bit set when the value is NaN, infinite or has more integer digits
// than the precision leaves room for. A value that rounds to zero carries no
// sign. Writes bytes 0 and 1 and the (precision + 1) / 2 digit bytes only.
int FloatToBcd(BcdValue* dest, long double value, int precision, int scale);

// Converts `bcd` to an extended float: the first 19 significant digits
// count, later ones only as powers of ten. Returns 0, or 1 (leaving `dest`
// unwritten) when the special bit is set, the precision is above 64 or the
// precision is smaller than the scale.
int BcdToFloat(long double* dest, const BcdValue& bcd);

}  // namespace tabulon::engine
