// Key handlers, the whole-value equality test and BCD rescaling.
#include "engine/dataset/field_handlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// The object's bytes in the machine's own order, as a slot holds them. T decides the width, so
// Raw(2.5f) is four bytes and Raw(1.5) eight, and the small integers need an explicit type to
// match their column's width.
template <class T>
std::vector<uint8_t> Raw(T v) {
  std::vector<uint8_t> out(sizeof v);
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// A text slot: the bytes of s, then zeros up to the width. Longer text is cut, and text that fills
// the width has no terminating zero.
std::vector<uint8_t> Str(const std::string& s, size_t width) {
  std::vector<uint8_t> out(width, 0);
  std::memcpy(out.data(), s.data(), std::min(s.size(), width));
  return out;
}

// A wide text slot starts with a two-byte length counted in bytes, not characters: "ёж" stores 4,
// then its two UTF-16 units. The text isn't cut here, so 2 + 2 * s.size() must not exceed the
// width.
std::vector<uint8_t> Wide(const std::u16string& s, size_t width) {
  std::vector<uint8_t> out(width, 0);
  const uint16_t bytes = static_cast<uint16_t>(s.size() * 2);
  std::memcpy(out.data(), &bytes, 2);
  std::memcpy(out.data() + 2, s.data(), bytes);
  return out;
}

// Two slots of one column type and the sign of comparing a with b in ascending order. The swapped
// and descending results are derived from that one sign.
struct KeyCase {
  const char* what;
  int32_t type;
  uint32_t width;
  std::vector<uint8_t> a, b;
  int expected;
  bool case_insensitive = false;
};

TEST(KeyHandler, ComparesByType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Several slots hold bytes that must not count: the 0x7F after the one-byte integer -1, and the
  // 9s past the varying value's length of 2. BCD slots hold precision, then scale with 0x80 as the
  // sign, then two digits a byte: {4, 2, 0x01, 0x50} is 1.50 and {4, 1, 0x00, 0x15} is 1.5, hence
  // equal.
  const KeyCase cases[] = {
      {"i16 signed", kFldInt16, 2, Raw<int16_t>(-1), Raw<int16_t>(1), -1},
      {"u16 unsigned", kFldUInt16, 2, Raw<uint16_t>(65535), Raw<uint16_t>(1), 1},
      {"i32", kFldInt32, 4, Raw<int32_t>(-5), Raw<int32_t>(-7), 1},
      {"date unsigned", kFldDate, 4, Raw<int32_t>(-1), Raw<int32_t>(1), 1},
      {"i8 in a 2-byte slot", kFldInt8, 2, {0xFF, 0x7F}, {0x01, 0x00}, -1},
      {"u64", kFldUInt64, 8, Raw<uint64_t>(~0ull), Raw<uint64_t>(0), 1},
      {"float", kFldFloat, 8, Raw(1.5), Raw(-2.0), 1},
      {"negative zero equals zero", kFldFloat, 8, Raw(-0.0), Raw(0.0), 0},
      {"NaN after every number", kFldFloat, 8, Raw(nan), Raw(1e308), 1},
      {"NaN equals NaN", kFldFloat, 8, Raw(nan), Raw(-nan), 0},
      {"single", kFldSingle, 4, Raw(2.5f), Raw(2.25f), 1},
      {"string linguistic", kFldZString, 32, Str("яблоко", 32), Str("Юла", 32), 1},
      {"string case matters", kFldZString, 11, Str("abc", 11), Str("ABC", 11), -1},
      {"string ignoring case", kFldZString, 11, Str("abc", 11), Str("ABC", 11), 0, true},
      {"wide string", kFldWideString, 22, Wide(u"ёж", 22), Wide(u"еж", 22), 1},
      {"varying bytes: shorter first", kFldVarBytes, 6, {2, 0, 1, 2, 9, 9}, {3, 0, 1, 2, 0, 0}, -1},
      {"varying bytes: content", kFldVarBytes, 6, {2, 0, 1, 3, 0, 0}, {3, 0, 1, 2, 0, 0}, 1},
      {"fixed bytes", kFldBytes, 3, {1, 2, 3}, {1, 2, 4}, -1},
      {"BCD sign", kFldBcd, 4, {4, 0x80 | 1, 0x00, 0x15}, {4, 1, 0x00, 0x10}, -1},
      {"BCD negatives", kFldBcd, 4, {4, 0x80 | 1, 0x00, 0x15}, {4, 0x80 | 1, 0x00, 0x10}, -1},
      {"BCD zero equals negative zero", kFldBcd, 4, {4, 0x80 | 1, 0, 0}, {4, 1, 0, 0}, 0},
      {"BCD of other scales as numbers", kFldBcd, 4, {4, 1, 0x01, 0x00}, {3, 1, 0x99, 0x00}, -1},
      {"BCD fraction digits", kFldBcd, 4, {4, 2, 0x01, 0x50}, {4, 1, 0x00, 0x15}, 0},
  };
  for (const KeyCase& c : cases) {
    KeyHandlerOptions options;
    // Locale 1049 is Russian. Linguistic order also puts "abc" before "ABC", where plain byte
    // order would do the reverse.
    options.lcid = 1049;
    options.case_insensitive = c.case_insensitive;
    options.utf8_texts = true;
    const auto handler = MakeKeyHandler(c.type, c.width, options);
    EXPECT_EQ(handler->Compare(c.a.data(), c.b.data()), c.expected) << c.what;
    // Swapping the operands must flip the sign exactly, or a sort using the handler would have no
    // consistent order.
    EXPECT_EQ(handler->Compare(c.b.data(), c.a.data()), -c.expected) << c.what;
    options.descending = true;
    EXPECT_EQ(MakeKeyHandler(c.type, c.width, options)->Compare(c.a.data(), c.b.data()), -c.expected) << c.what;
  }
}

TEST(KeyHandler, BlankSortsFirstAndLastWhenDescending) {
  // The smallest value of the type, so a blank has to sort below even this one. A null pointer
  // stands for the blank.
  const auto value = Raw<int32_t>(std::numeric_limits<int32_t>::min());
  KeyHandlerOptions options;
  EXPECT_EQ(MakeKeyHandler(kFldInt32, 4, options)->Compare(nullptr, value.data()), -1);
  EXPECT_EQ(MakeKeyHandler(kFldInt32, 4, options)->Compare(nullptr, nullptr), 0);
  options.descending = true;
  EXPECT_EQ(MakeKeyHandler(kFldInt32, 4, options)->Compare(nullptr, value.data()), 1);
}

TEST(KeyHandler, PrefixComparisonIgnoresDescending) {
  KeyHandlerOptions options;
  options.case_insensitive = true;
  options.descending = true;
  options.utf8_texts = true;
  const auto handler = MakeKeyHandler(kFldZString, 32, options);
  // The length counts characters: "про" agrees ignoring case, and the words part only at the
  // fourth letter.
  EXPECT_EQ(handler->ComparePrefix(Str("ПРОба", 32).data(), Str("пропуск", 32).data(), 3), 0);
  // Two bytes would cover just the shared "а" in UTF-8, so -1 shows that both letters are
  // compared. It also shows ascending order despite the descending option.
  EXPECT_EQ(handler->ComparePrefix(Str("аб", 32).data(), Str("ав", 32).data(), 2), -1);
}

TEST(CompareFieldValues, EqualityRules) {
  struct Case {
    const char* what;
    int32_t type;
    std::vector<uint8_t> a, b;
    uint32_t units1;
    bool equal;
  };
  // Equality goes by the stored value: a NaN equals itself, unlike with ==. The two 10-byte floats
  // differ only in their last two bytes, so comparing eight would wrongly match them.
  const Case cases[] = {
      {"floats that differ", kFldFloat, Raw(1.0), Raw(2.0), 1, false},
      {"the same NaN", kFldFloat, Raw(std::nan("1")), Raw(std::nan("1")), 1, true},
      {"strings by length first", kFldZString, Str("b", 4), Str("aa", 4), 3, false},
      {"equal strings", kFldZString, Str("ab", 4), Str("ab", 4), 3, true},
      {"10-byte floats compared whole",
       kFldFloatIeee,
       {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F},
       {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40},
       1,
       false},
      {"wide strings of other lengths", kFldWideString, Wide(u"a", 6), Wide(u"ab", 6), 4, false},
      {"BCD bytes", kFldBcd, {4, 1, 0x12, 0x30}, {4, 1, 0x12, 0x30}, 4, true},
      {"i16", kFldInt16, Raw<int16_t>(3), Raw<int16_t>(3), 1, true},
  };
  for (const Case& c : cases) {
    // Only zero or non-zero matters in this table; the sign for unequal values is left open.
    const int32_t r = CompareFieldValues(static_cast<uint32_t>(c.type), c.a.data(), c.b.data(), c.units1, 0);
    EXPECT_EQ(r == 0, c.equal) << c.what;
  }
  // One string is shorter; the index handler orders them linguistically,
  // the equality test by length.
  const auto one = Str("b", 4), two = Str("aa", 4);
  EXPECT_GT(CompareFieldValues(kFldZString, two.data(), one.data(), 3, 0), 0);
  EXPECT_LT(MakeKeyHandler(kFldZString, 4, {})->Compare(two.data(), one.data()), 0);
  // Two blanks are equal, and a blank differs from a present value.
  EXPECT_EQ(CompareFieldValues(kFldInt32, nullptr, nullptr, 4, 0), 0);
  EXPECT_NE(CompareFieldValues(kFldInt32, nullptr, one.data(), 4, 0), 0);
}

TEST(RescaleBcd, FitsOrRefuses) {
  struct Case {
    std::vector<uint8_t> source;
    int precision, scale;
    uint32_t expected;
    std::vector<uint8_t> result;
  };
  // Five digits with scale 2, the last half byte being padding. At precision 4 and scale 1 it
  // becomes 123.4, losing the final 5; precision 3 with scale 1 leaves room for two integer
  // digits, so 123 is refused. Scale 4 in 8 digits pads both ends: 0123.4500.
  const std::vector<uint8_t> v12345 = {5, 2, 0x12, 0x34, 0x50};  // 123.45
  const Case cases[] = {
      {v12345, 4, 1, kOk, {4, 1, 0x12, 0x34}},
      {v12345, 3, 1, kOutOfRange, {}},
      {v12345, 5, 2, kOk, {5, 2, 0x12, 0x34, 0x50}},
      {v12345, 8, 4, kOk, {8, 4, 0x01, 0x23, 0x45, 0x00}},
      {{5, 0x80 | 2, 0x00, 0x12, 0x30}, 2, 0, kOk, {2, 0x80, 0x01}},  // -1.23 -> -1
      {{3, 0, 0x00, 0x50}, 1, 0, kOk, {1, 0, 0x50}},                  // 005 -> 5
  };
  for (const Case& c : cases) {
    // Two header bytes plus a half byte per digit, rounded up: precision 5 takes 5 bytes. The 0xEE
    // filling is not a valid digit pair, so a byte left unwritten on success shows up.
    std::vector<uint8_t> dest(2 + (c.precision + 1) / 2, 0xEE);
    const std::vector<uint8_t> before = dest;
    EXPECT_EQ(RescaleBcd(c.source.data(), dest.data(), c.precision, c.scale), c.expected);
    EXPECT_EQ(dest, c.expected == kOk ? c.result : before);  // a refusal leaves it alone
  }
}

}  // namespace
}  // namespace tabulon::engine
