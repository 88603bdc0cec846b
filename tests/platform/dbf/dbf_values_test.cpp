// The stored value forms: numeric text both ways (width and rounding
// limits), dates, logical letters, memo block numbers and the level-7
// binary forms, whose bytes must sort as the values do.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/dbf/dbf_table.h"
#include "platform/dbf/dbf_values.h"

namespace tabulon::dbf {
namespace {

// Checks the conversions between stored field bytes and values against tables of inputs and
// expected results. Parsing answers nullopt for text that holds no value, and formatting fills a
// caller's buffer and answers false when the value does not fit the width. The binary forms are
// also compared with memcmp from one value to the next, so those input lists must stay in
// ascending order.
TEST(DbfValues, NumericTextParses) {
  struct Case {
    std::string text;
    std::optional<int64_t> integer;
    std::optional<double> number;
  };
  // An integer may carry a fraction only if it is zero: 12.000 gives 12, but 12.500 is a number
  // only. Twenty nines are past int64_t, while a double takes them rounded to 1e20.
  const Case cases[] = {
      {"        42", 42, 42.0},
      {"-7", -7, -7.0},
      {"  12.000", 12, 12.0},
      {"  12.500", std::nullopt, 12.5},
      {"          ", std::nullopt, std::nullopt},
      {"1-2", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"**********", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, 1e20},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min(), -9223372036854775808.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseIntegerText(c.text), c.integer) << c.text;
    EXPECT_EQ(ParseNumberText(c.text), c.number) << c.text;
  }
}

TEST(DbfValues, NumericTextFormatsRightAlignedOrRefuses) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* expected;  // nullptr: does not fit
  };
  // The width counts sign and point. With 6 decimals, 13 integer digits take 13 + 1 + 6 = 20
  // characters, so the same value with a minus sign needs 21 and is refused. A negative value that
  // rounds to zero loses its sign.
  const Case cases[] = {
      {1.5, 8, 2, "    1.50"},
      {-0.0000001, 8, 2, "    0.00"},
      {2.0 / 3.0, 20, 6, "            0.666667"},
      {-123456789012.5, 20, 6, "-123456789012.500000"},
      {1234567890123.0, 20, 6, "1234567890123.000000"},
      {-1234567890123.0, 20, 6, nullptr},
      {std::numeric_limits<double>::infinity(), 20, 6, nullptr},
  };
  for (const Case& c : cases) {
    char out[32] = {};
    const bool fits = FormatNumberText(c.value, c.width, c.decimals, out);
    EXPECT_EQ(fits, c.expected != nullptr) << c.value;
    if (c.expected != nullptr) {
      EXPECT_EQ(std::string(out, static_cast<size_t>(c.width)), c.expected);
    }
  }
  char out[24] = {};
  // The minimum has no positive counterpart in int64_t, so it cannot simply be negated; its 19
  // digits and the sign fill the width exactly.
  ASSERT_TRUE(FormatIntegerText(std::numeric_limits<int64_t>::min(), 20, out));
  EXPECT_EQ(std::string(out, 20), "-9223372036854775808");
  // This value needs 12 characters, the next one exactly 11.
  EXPECT_FALSE(FormatIntegerText(-21474836480LL, 11, out));
  ASSERT_TRUE(FormatIntegerText(-2147483648LL, 11, out));
  EXPECT_EQ(std::string(out, 11), "-2147483648");
}

TEST(DbfValues, DatesAndLetters) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case dates[] = {{"20240229", true},  {"20230229", false}, {"        ", false},
                        {"2024011 ", false}, {"00000101", false}, {"99991231", true}};
  for (const Case& c : dates) EXPECT_EQ(ParseDateText(c.text).has_value(), c.valid) << c.text;
  char out[8];
  // The year has four places: 10000 is refused and 987 is padded with a zero.
  EXPECT_FALSE(FormatDateText({10000, 1, 1}, out));
  ASSERT_TRUE(FormatDateText({987, 6, 5}, out));
  EXPECT_EQ(std::string(out, 8), "09870605");

  EXPECT_EQ(ParseLogical('t'), true);
  EXPECT_EQ(ParseLogical('N'), false);
  EXPECT_EQ(ParseLogical('?'), std::nullopt);
  EXPECT_EQ(ParseLogical(' '), std::nullopt);

  EXPECT_EQ(ParseMemoBlockText("        17"), 17u);
  EXPECT_EQ(ParseMemoBlockText("0000000000"), std::nullopt);
  EXPECT_EQ(ParseMemoBlockText("          "), std::nullopt);
  EXPECT_EQ(ParseMemoBlockText("9999999999"), std::nullopt);  // past 32 bits
}

TEST(DbfValues, Level7BinaryFormsRoundTripAndSort) {
  // The list begins one above the minimum, which StoreLevel7Integer refuses; all-zero bytes load
  // as no value.
  const int32_t integers[] = {std::numeric_limits<int32_t>::min() + 1, -5, -1, 0, 1, 300,
                              std::numeric_limits<int32_t>::max()};
  uint8_t previous[4] = {};
  for (const int32_t v : integers) {
    uint8_t bytes[4];
    ASSERT_TRUE(StoreLevel7Integer(v, bytes));
    EXPECT_EQ(LoadLevel7Integer(bytes), v);
    // previous starts as zeros, so even the first value has to sort above the pattern that stands
    // for no value.
    EXPECT_GT(std::memcmp(bytes, previous, 4), 0) << v;
    std::memcpy(previous, bytes, 4);
  }
  uint8_t bytes[8];
  EXPECT_FALSE(StoreLevel7Integer(std::numeric_limits<int32_t>::min(), bytes));
  const uint8_t zeros[8] = {};
  EXPECT_EQ(LoadLevel7Integer(zeros), std::nullopt);
  EXPECT_EQ(LoadLevel7Double(zeros), std::nullopt);

  const double doubles[] = {-1e300, -2.5, -0.0, 0.0, 1e-300, 2.5, 1e300};
  uint8_t last[8] = {};
  for (const double v : doubles) {
    StoreLevel7Double(v, bytes);
    EXPECT_EQ(LoadLevel7Double(bytes), v);
    // Equality is allowed because -0.0 and 0.0 are equal as values and may share their bytes.
    EXPECT_GE(std::memcmp(bytes, last, 8), 0) << v;
    std::memcpy(last, bytes, 8);
  }
}

}  // namespace
}  // namespace tabulon::dbf

namespace tabulon::dbf {
namespace {

// Only the extension of the last path part counts: the dot in /data.old is left alone and .dbt is
// appended, and table.dbf.tmp loses just .tmp.
TEST(DbfValues, MemoFileNameReplacesTheExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"/data/table.dbf", "/data/table.dbt"},
      {"/data.old/table", "/data.old/table.dbt"},
      {"out/table.dbf.tmp", "out/table.dbf.dbt"},
  };
  for (const auto& [table, memo] : cases) EXPECT_EQ(MemoFileName(table), memo) << table;
}

}  // namespace
}  // namespace tabulon::dbf
