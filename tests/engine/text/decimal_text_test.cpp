// Tests of reading decimal text as a double: the accepted syntax and end
// position, correct rounding where short-cut parsers go wrong, overflow and
// underflow, and digit strings longer than a double needs.
#include "engine/text/decimal_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tabulon::engine {
namespace {

struct TextCase {
  std::string text;
  double expected;
  size_t end;
};

// Compares bit patterns, so -0.0 and 0.0 differ.
void ExpectParses(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text);
    size_t end = 12345;
    const double value = DecimalTextToFloat(c.text, &end);
    EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(c.expected))
        << value << " expected " << c.expected;
    EXPECT_EQ(end, c.end);
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DecimalTextTest, ReadsTheNumberAtTheStartAndItsEnd) {
  ExpectParses({
      {"1.5e3", 1500.0, 5},
      {"  -0.25", -0.25, 7},
      {"\t\n+42", 42.0, 5},
      {"12abc", 12.0, 2},
      {".5", 0.5, 2},
      {"5.", 5.0, 2},
      {"1.2.3", 1.2, 3},
      {"2.5E-2;", 0.025, 6},
      {"-0", -0.0, 2},
      {"0.000e12", 0.0, 8},
      {"0.1", 0.1, 3},
      // An exponent mark without digits is not part of the number.
      {"1.5e", 1.5, 3},
      {"1.5E+x", 1.5, 3},
      {"7e-", 7.0, 1},
  });
}

TEST(DecimalTextTest, TextWithoutDigitsReadsAsZeroAndConsumesNothing) {
  ExpectParses({
      {"", 0.0, 0},
      {"   ", 0.0, 0},
      {"-", 0.0, 0},
      {".", 0.0, 0},
      {"-.e5", 0.0, 0},
      {"e5", 0.0, 0},
      {"abc", 0.0, 0},
  });
}

TEST(DecimalTextTest, RoundsCorrectly) {
  ExpectParses({
      // Halfway between doubles: ties go to the even mantissa.
      {"9007199254740993", 0x1p53, 16},
      {"9007199254740995", 0x1.0000000000002p53, 16},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0, 55},
      // Just off halfway, decided by a digit far beyond the 18th.
      {"9007199254740993.000000000000000000001", 0x1.0000000000001p53, 38},
      {"1.00000000000000011102230246251565404236316680908203126", 0x1.0000000000001p0, 55},
      {"1.00000000000000011102230246251565404236316680908203124", 1.0, 55},
      // Near the normal/subnormal boundary.
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022, 23},
      {"2.2250738585072012e-308", 0x1p-1022, 23},
      // Powers of ten that a table of binary powers misrounds.
      {"1e23", 0x1.52d02c7e14af6p+76, 4},
      {"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96, 30},
  });
}

TEST(DecimalTextTest, OverflowsToInfinityAndUnderflowsToZero) {
  ExpectParses({
      {"1.7976931348623157e308", std::numeric_limits<double>::max(), 22},
      {"1.7976931348623159e308", kInf, 22},
      {"-1e309", -kInf, 6},
      {"1e99999999999999999999", kInf, 22},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(), 23},
      {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min(), 23},
      {"2.4703282292062327e-324", 0.0, 23},
      {"-1e-400", -0.0, 7},
      {"1e-99999999999999999999", 0.0, 23},
      {"0e999999", 0.0, 8},
  });
}

TEST(DecimalTextTest, ReadsDigitStringsLongerThanADoubleNeeds) {
  const std::string zeros(900, '0');
  const std::string nines(1000, '9');
  ExpectParses({
      {"0." + nines, 1.0, 1002},
      {"1" + std::string(1000, '0') + "e-1000", 1.0, 1007},
      {"0." + std::string(1000, '0') + "1e1001", 1.0, 1008},
      // Halfway, and just above it by a digit past the kept ones.
      {"9007199254740993." + zeros, 0x1p53, 917},
      {"9007199254740993." + zeros + "1", 0x1.0000000000001p53, 918},
  });
}

TEST(DecimalTextTest, EndPositionIsOptional) { EXPECT_EQ(DecimalTextToFloat(" 3.25x", nullptr), 3.25); }

}  // namespace
}  // namespace tabulon::engine
