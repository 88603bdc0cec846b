// Tests of BCD values: rounding floats into a BCD of a given precision and
// scale (layout, defaults, limits, overflow), reading BCDs back as extended
// floats, and round trips between the two.
#include "engine/text/bcd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::engine {
namespace {

// The precision digits of `bcd` as text, first digit first.
std::string DigitsOf(const BcdValue& bcd) {
  // Leading zeros are kept, because the loop runs over the stored precision and not over the
  // significant digits: 12.35 at precision 10 and scale 2 reads "0000001235". Precision 0 gives an
  // empty string.
  std::string text;
  for (int i = 0; i < bcd.precision; ++i) text.push_back(static_cast<char>('0' + bcd.digit(i)));
  return text;
}

// A BCD whose precision is the number of `digits`.
BcdValue MakeBcd(std::string_view digits, int scale, bool negative = false) {
  // The digits are ORed in below, two to a byte, so the array has to start out as zeros.
  BcdValue bcd{};
  bcd.precision = static_cast<uint8_t>(digits.size());
  // Scale and sign share one byte: scale 2 with the negative bit is 0x82.
  bcd.sign_scale = static_cast<uint8_t>(scale | (negative ? kBcdNegative : 0));
  for (size_t i = 0; i < digits.size(); ++i) {
    const int digit = digits[i] - '0';
    // An even index fills the high nibble and an odd one the low nibble, so "123" is packed as
    // 0x12 0x30 and the unused last nibble stays zero.
    bcd.digits[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? digit << 4 : digit);
  }
  return bcd;
}

std::string Zeros(int count) { return std::string(static_cast<size_t>(count), '0'); }

// Separates what is asked for from what must be stored, since the conversion adjusts both numbers:
// precision 100 is stored as 64, and scale 5 at precision 3 is stored as 3.
struct FloatToBcdCase {
  const char* name;
  long double value;
  int precision;
  int scale;
  // 0 when the value fits, 1 when it overflows or is not finite.
  int result;
  int stored_precision;
  int stored_sign_scale;
  std::string digits;
};

TEST(FloatToBcdTest, StoresRoundedDigitsWithinPrecisionAndScale) {
  constexpr long double kInf = std::numeric_limits<long double>::infinity();
  // The tie cases use 0.125, 0.375 and 2.5 because these are exact in binary; a literal such as
  // 0.145 would lie slightly off the middle. At scale 2 they give 12 and 38, the even neighbours.
  // Rounding comes before the overflow check: 99.996 becomes 100.00, whose five digits fit
  // precision 5 but not 4. Values are computed to 18 significant digits, so 1234567890.123456789
  // keeps ten integer digits and eight decimals, 12345679, and the remaining places are zeros.
  const std::vector<FloatToBcdCase> cases = {
      {"rounds to the scale", 12.346L, 10, 2, 0, 10, 0x02, "0000001235"},
      {"negative", -12.346L, 10, 2, 0, 10, 0x82, "0000001235"},
      {"odd precision", 123.0L, 3, 0, 0, 3, 0x00, "123"},
      {"tie rounds down to even", 0.125L, 3, 2, 0, 3, 0x02, "012"},
      {"tie rounds up to even", 0.375L, 3, 2, 0, 3, 0x02, "038"},
      {"negative tie", -2.5L, 1, 0, 0, 1, 0x80, "2"},
      {"carry of rounding that fits", 99.996L, 5, 2, 0, 5, 0x02, "10000"},
      {"zero", 0.0L, 5, 2, 0, 5, 0x02, "00000"},
      {"negative zero has no sign", -0.0L, 5, 2, 0, 5, 0x02, "00000"},
      {"rounding to zero drops the sign", -0.004L, 5, 2, 0, 5, 0x02, "00000"},
      {"tie to zero drops the sign", -0.5L, 1, 0, 0, 1, 0x00, "0"},
      {"precision and scale 0 mean 32 and 15", 1.5L, 0, 0, 0, 32, 15, Zeros(16) + "15" + Zeros(14)},
      {"precision above 64", 1.0L, 100, 2, 0, 64, 0x02, Zeros(61) + "100"},
      {"scale above precision", 0.125L, 3, 5, 0, 3, 0x03, "125"},
      {"scale clamped to 63", 0.5L, 64, 64, 0, 64, 0x3F, "05" + Zeros(62)},
      {"18 significant digits of a fraction", 1234567890.123456789012345L, 32, 15, 0, 32, 15,
       Zeros(7) + "1234567890" + "12345679" + Zeros(7)},
      {"18 significant digits of an integer", 12345678901234567890123.0L, 32, 0, 0, 32, 0,
       Zeros(9) + "123456789012345679" + Zeros(5)},
      {"exactly 18 digits", 123456789012345678.0L, 18, 0, 0, 18, 0, "123456789012345678"},
      {"small value with many decimals", 1.25e-40L, 64, 63, 0, 64, 63, Zeros(40) + "125" + Zeros(21)},
      {"64 integer digits fit", 1e63L, 64, 0, 0, 64, 0, "1" + Zeros(63)},
      {"too far below the last decimal", 1e-4000L, 32, 15, 0, 32, 15, Zeros(32)},
      {"integer part too long", 123.0L, 4, 2, 1, 4, 0x42, "0000"},
      {"carry of rounding overflows", 99.996L, 4, 2, 1, 4, 0x42, "0000"},
      {"65 integer digits", 1e64L, 64, 0, 1, 64, 0x40, Zeros(64)},
      {"beyond any precision", 1e4000L, 64, 0, 1, 64, 0x40, Zeros(64)},
      {"negative overflow has no sign", -1e20L, 10, 2, 1, 10, 0x42, Zeros(10)},
      {"not a number", std::numeric_limits<long double>::quiet_NaN(), 10, 2, 1, 10, 0x42, Zeros(10)},
      {"infinity", kInf, 10, 2, 1, 10, 0x42, Zeros(10)},
      {"negative infinity", -kInf, 10, 2, 1, 10, 0x42, Zeros(10)},
  };
  for (const FloatToBcdCase& c : cases) {
    SCOPED_TRACE(c.name);
    BcdValue bcd;
    std::memset(&bcd, 0x99, sizeof bcd);  // digit bytes must be cleared
    EXPECT_EQ(FloatToBcd(&bcd, c.value, c.precision, c.scale), c.result);
    // These fields are checked after an overflow as well. The record then still holds the adjusted
    // precision and scale, with the special bit 0x40 set, no sign and zeros for digits, so 0x42
    // stands for scale 2.
    EXPECT_EQ(bcd.precision, c.stored_precision);
    EXPECT_EQ(bcd.sign_scale, c.stored_sign_scale);
    EXPECT_EQ(DigitsOf(bcd), c.digits);
  }
}

// A record slot holds only 2 + ceil(precision / 2) bytes: the conversion
// packs the digits there, high nibble first, and writes nothing beyond.
TEST(FloatToBcdTest, WritesOnlyTheValuesOwnBytes) {
  struct Case {
    long double value;
    int precision;
    int scale;
    std::vector<uint8_t> bytes;
  };
  // Precision 10 takes 2 + 5 = 7 bytes and precision 3 takes 2 + 2 = 4, where the last low nibble
  // is padding and must be zero.
  const std::vector<Case> cases = {
      {12.346L, 10, 2, {10, 0x02, 0x00, 0x00, 0x00, 0x12, 0x35}},
      {-123.0L, 3, 0, {3, 0x80, 0x12, 0x30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precision);
    uint8_t raw[sizeof(BcdValue)];
    // The fill pattern makes stray writes visible: it is copied into the BCD before the conversion
    // and read back afterwards, so a byte behind the value that is no longer 0xAA was written by
    // FloatToBcd.
    std::memset(raw, 0xAA, sizeof raw);
    BcdValue bcd;
    std::memcpy(&bcd, raw, sizeof bcd);
    ASSERT_EQ(FloatToBcd(&bcd, c.value, c.precision, c.scale), 0);
    std::memcpy(raw, &bcd, sizeof raw);
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + c.bytes.size()), c.bytes);
    for (size_t i = c.bytes.size(); i < sizeof raw; ++i) EXPECT_EQ(raw[i], 0xAA) << "byte " << i;
  }
}

struct BcdToFloatCase {
  const char* name;
  BcdValue bcd;
  long double expected;
};

TEST(BcdToFloatTest, ReadsDigitsSignAndScale) {
  // The expected value is the digit string divided by ten to the scale, so "1250" with scale 2 is
  // 12.5. 9223372036854775807 is 2^63 - 1, which needs 63 bits of mantissa and so cannot pass
  // through a double unchanged. Twelve leading zeros must not use up the 19 digits that are read
  // exactly.
  const std::vector<BcdToFloatCase> cases = {
      {"decimals", MakeBcd("1250", 2), 12.5L},
      {"negative", MakeBcd("1250", 2, true), -12.5L},
      {"odd precision", MakeBcd("123", 1), 12.3L},
      {"only decimals", MakeBcd("0001", 3), 0.001L},
      {"19 significant digits are exact", MakeBcd("9223372036854775807", 0), 9223372036854775807.0L},
      {"leading zeros do not count", MakeBcd(Zeros(12) + "1234567890123456789", 10), 123456789.0123456789L},
      {"digits beyond 19 as powers of ten", MakeBcd("1" + Zeros(24), 0), 1e24L},
      {"all digits zero", MakeBcd("0000", 2, true), 0.0L},
      {"precision and scale 0", MakeBcd("", 0), 0.0L},
  };
  for (const BcdToFloatCase& c : cases) {
    SCOPED_TRACE(c.name);
    long double value = 42.0L;
    ASSERT_EQ(BcdToFloat(&value, c.bcd), 0);
    EXPECT_EQ(value, c.expected);
    // Needed besides the comparison because -0.0 equals 0.0: a zero with the negative bit set must
    // come back without a sign.
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
  }
}

TEST(BcdToFloatTest, IgnoresTheValueOfDigitsBeyondThe19th) {
  // All three numbers have 25 digits, of which the last six are beyond the limit. They still count
  // as places, so the result has the size of 22 integer digits at scale 3.
  long double ignored = 0, zeros = 0, lower = 0;
  ASSERT_EQ(BcdToFloat(&ignored, MakeBcd("1234567890123456789999999", 3)), 0);
  ASSERT_EQ(BcdToFloat(&zeros, MakeBcd("1234567890123456789000000", 3)), 0);
  ASSERT_EQ(BcdToFloat(&lower, MakeBcd("1234567890123456788000000", 3)), 0);
  EXPECT_EQ(ignored, zeros);
  // One step in the 19th digit is 10^6 / 10^3 = 1000 here. That is less than the spacing of
  // doubles near 1.2e21, 2^18 = 262144, so the comparison has to be made in long double.
  EXPECT_NE(zeros, lower);  // the 19th digit still counts
  // The tolerance is about four steps of a double at this size; the check is for the magnitude,
  // not for the last digits.
  EXPECT_NEAR(static_cast<double>(zeros), 1.234567890123456789e21, 1e6);
}

TEST(BcdToFloatTest, RejectsInvalidValuesWithoutWriting) {
  BcdValue special = MakeBcd("1250", 2);
  // The digits, precision and scale remain valid, so the special bit alone must cause the refusal.
  special.sign_scale |= kBcdSpecial;
  BcdValue too_long = MakeBcd("1", 0);
  // Set afterwards, so that the precision is one above the limit of 64 without 65 digits being
  // packed.
  too_long.precision = 65;
  // A scale above the precision is refused when reading, whereas FloatToBcd lowers such a scale to
  // the precision when writing.
  const std::vector<std::pair<const char*, BcdValue>> cases = {
      {"special bit", special},
      {"precision 65", too_long},
      {"scale above precision", MakeBcd("123", 5)},
  };
  for (const auto& [name, bcd] : cases) {
    SCOPED_TRACE(name);
    // The 42 must survive: a refused conversion leaves the caller's variable as it was.
    long double value = 42.0L;
    EXPECT_NE(BcdToFloat(&value, bcd), 0);
    EXPECT_EQ(value, 42.0L);
  }
}

TEST(BcdRoundTripTest, FloatToBcdToFloatKeepsValuesThatFit) {
  struct Case {
    long double value;
    int precision;
    int scale;
  };
  // Each value has few enough digits and decimals for its precision and scale, so nothing is
  // rounded away. -9.5 at precision 2 and scale 1 uses both digits.
  const std::vector<Case> cases = {
      {12.346L, 10, 3},   {-987654.321L, 12, 3},          {0.001L, 5, 3},   {-0.07L, 3, 2},
      {-9.5L, 2, 1},      {123456789012345678.0L, 18, 0}, {1e-15L, 32, 15}, {99999999999999.99L, 16, 2},
      {1234567.0L, 0, 0},  // defaults: 22 significant digits, 18 computed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    BcdValue bcd;
    ASSERT_EQ(FloatToBcd(&bcd, c.value, c.precision, c.scale), 0);
    long double back = 0;
    ASSERT_EQ(BcdToFloat(&back, bcd), 0);
    // Exact equality is intended: the digits must lead back to the same long double as the
    // literal, not just to a close one.
    EXPECT_EQ(back, c.value);
  }
}

}  // namespace
}  // namespace tabulon::engine
