// Numbers, booleans, blanks and fixed bytes through parse, compile and
// evaluate: balancing to float, exact and range-checked integer
// arithmetic, the float tolerance of equal, blank operands and the values
// of blank comparisons, in lists, and default values assigned into their
// field's type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;

Node Single(Tree& t, float v) {
  uint8_t bytes[4];
  std::memcpy(bytes, &v, 4);
  return t.Constant(kFldSingle, bytes);
}

Prepare BlankField(const char* name, uint8_t indicator = 1) {
  return [name, indicator](const RecordRig& rig, std::vector<uint8_t>& r) {
    const DSFLDDesc& d = rig.field(name);
    std::memset(r.data() + d.iFldOffsInRec, 0, static_cast<size_t>(d.iFldLen));
    rig.SetIndicator(r, name, indicator);
  };
}

template <typename T>
Prepare SetField(const char* name, T value) {
  return [name, value](const RecordRig& rig, std::vector<uint8_t>& r) { rig.Set<T>(r, name, value); };
}

TEST(ExpressionNumbers, ArithmeticAndComparisons) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"I32 + 1", Number(kFldInt32, 101)},
      {"I16 * I16", Number(kFldInt16, 49)},
      {"I16 + 1", Number(kFldFloat, 8)},  // i16 with i32: both float
      {"I16 = 7", Truth(true)},
      {"-7 / 2", Number(kFldInt32, -3)},  // truncated toward zero
      {"2147483647 + 1", Blank(kFldInt32)},
      {"-2147483647 - 1", Blank(kFldInt32)},  // an i32 result of -2^31 is blank
      {"-2147483646 - 1", Number(kFldInt32, -2147483647)},
      {"I16 + I16", Blank(kFldInt16), SetField<int16_t>("I16", 32767)},
      {"I16 + I16", Number(kFldInt16, -32768), SetField<int16_t>("I16", -16384)},
      {"I32 / 0", Blank(kFldInt32)},
      {"I64 * I64", Blank(kFldInt64), SetField<int64_t>("I64", int64_t{1} << 32)},
      {"I64 - I64 - I64", Blank(kFldInt64), SetField<int64_t>("I64", std::numeric_limits<int64_t>::min())},
      {"F / 0", Blank(kFldFloat)},
      {"1e300 * 1e300", Blank(kFldFloat)},
      {"SGL * SGL", Number(kFldSingle, 2.25)},
      {"SGL * SGL", Blank(kFldSingle), SetField<float>("SGL", 3e38f)},
      {"BCD + 1", Number(kFldFloat, 13.34)},  // BCD takes part as float
      {"BCD > 12.3", Truth(true)},
      {"FMT * 2", Number(kFldFloat, 11)},
      {"U16 > I16", Truth(true)},
      {"U64 > 9.2e18", Truth(true)},  // by its unsigned value
      {"U32 = U32", Truth(true)},
      {"I8 < 0", Truth(true)},
      {"U8 > 128", Truth(true)},
      {"U16 + U16", Error(kTypeMismatch)},
      {"I8 + I8", Error(kTypeMismatch)},
      {"BOOL + BOOL", Error(kTypeMismatch)},
      {"I32 = '100'", Error(kTypeMismatch)},
      {.text = "-2^63 / -1 is blank",
       .expected = Blank(kFldInt64),
       .build = [](Tree& t) { return t.Binary(kOpDivide, t.Int64(std::numeric_limits<int64_t>::min()), t.Int64(-1)); }},
  };
  RunCases(table, cases);
}

// Float equal has an absolute tolerance (1e-15; singles 1e-7), not equal
// none.
TEST(ExpressionNumbers, FloatToleranceOfEqualOnly) {
  StandardTable table;
  const Prepare point3 = SetField<double>("F", 0.1 + 0.2);
  const std::vector<Case> cases = {
      {"F = 0.3", Truth(true), point3},
      {"F <> 0.3", Truth(true), point3},
      {"F = 0.30000000000001", Truth(false), point3},
      {.text = "singles within 1e-7",
       .expected = Truth(true),
       .prepare = SetField<float>("SGL", 0.01f),
       .build = [](Tree& t) { return t.Binary(kOpEqual, t.Field("SGL"), Single(t, 0.01000005f)); }},
      {.text = "singles beyond 1e-7",
       .expected = Truth(false),
       .prepare = SetField<float>("SGL", 0.01f),
       .build = [](Tree& t) { return t.Binary(kOpEqual, t.Field("SGL"), Single(t, 0.0100002f)); }},
  };
  RunCases(table, cases);
}

// i64 arithmetic is exact: 2^54 + 2 needs more bits than a double has.
TEST(ExpressionNumbers, Int64ArithmeticIsExact) {
  StandardTable table;
  std::vector<uint8_t> record = table.record;
  const int64_t big = (int64_t{1} << 53) + 1;
  table.rig.Set<int64_t>(record, "I64", big);
  const Outcome o = RunBlock(table.rig, TextBlock(table.rig, "I64 + I64"), record);
  ASSERT_EQ(o.code, 0u);
  ASSERT_EQ(o.type.type, kFldInt64);
  int64_t v = 0;
  std::memcpy(&v, o.value.data(), sizeof v);
  EXPECT_EQ(v, 2 * big);
}

TEST(ExpressionNumbers, BlankOperandsAndBooleans) {
  StandardTable table;
  const Prepare blank_i32 = BlankField("I32");
  const std::vector<Case> cases = {
      {"I32 = 0", Blank(kFldBool), blank_i32},  // blank: a filter reads false
      {"I32 = 5", Blank(kFldBool), blank_i32},
      // The blank comparison's slot holds the comparison of the zero bytes,
      // and and ignores blank flags.
      {"I32 = 0 and 1 = 1", Truth(true), blank_i32},
      {"I32 is null", Truth(true), blank_i32},
      {"I32 is null", Truth(false)},
      {"I32 is not null", Blank(kFldBool), blank_i32},
      {"I32 is not null", Truth(true)},
      {"I32 is null", Truth(true), BlankField("I32", 2)},  // unchanged counts as blank
      {"I32 + 1", Blank(kFldInt32), BlankField("I32", 0x80)},
      {"1 + I32", Blank(kFldInt32), blank_i32},
      {"not (I32 = 100)", Truth(false)},
      {"not (I32 = 5)", Truth(true), blank_i32},  // not is never blank
      {"false or BOOL", Truth(true)},
      {"BOOL = true", Truth(true)},
      {"BOOL", Truth(true)},
      {"not I32", Error(kTypeMismatch)},
      {"I32 and I32", Error(kTypeMismatch)},
      {"I32", Number(kFldInt32, 100)},  // no boolean: no filter match
      {"4.25", Number(kFldFloat, 4.25)},
  };
  RunCases(table, cases);
}

TEST(ExpressionNumbers, FixedBytesCompareTheirBytes) {
  StandardTable table;
  const auto bytes = [](Tree& t, std::vector<uint8_t> b) { return t.Constant(kFldBytes, b); };
  const std::vector<Case> cases = {
      {.text = "equal",
       .expected = Truth(true),
       .build =
           [&](Tree& t) {
             return t.Binary(kOpEqual, t.Field("BYTES"), bytes(t, {1, 2, 3, 4}));
           }},
      {.text = "different",
       .expected = Truth(false),
       .build =
           [&](Tree& t) {
             return t.Binary(kOpEqual, t.Field("BYTES"), bytes(t, {1, 2, 3, 5}));
           }},
      {.text = "not equal",
       .expected = Truth(true),
       .build =
           [&](Tree& t) {
             return t.Binary(kOpNotEqual, t.Field("BYTES"), bytes(t, {1, 2, 3, 5}));
           }},
      {.text = "the longer value's rest must be zero",
       .expected = Truth(false),
       .build =
           [&](Tree& t) {
             return t.Binary(kOpEqual, t.Field("BYTES"), bytes(t, {1, 2, 3}));
           }},
      {.text = "no order",
       .expected = Error(kTypeMismatch),
       .build =
           [&](Tree& t) {
             return t.Binary(kOpLess, t.Field("BYTES"), bytes(t, {1, 2, 3, 4}));
           }},
  };
  RunCases(table, cases);
}

TEST(ExpressionNumbers, InListsAndArrays) {
  StandardTable table;
  const auto array = [](Tree& t, int32_t type, uint16_t width, std::vector<uint8_t> values) {
    return t.ArrayConstant(static_cast<uint16_t>(type), width, static_cast<uint16_t>(values.size() / width), values);
  };
  const std::vector<uint8_t> i32s = {1, 0, 0, 0, 100, 0, 0, 0, 5, 0, 0, 0};
  const std::vector<Case> cases = {
      {"I32 in (1, 100)", Truth(true)},
      {"I32 in (1, 2)", Truth(false)},
      {"I32 not in (1, 2)", Truth(true)},
      {"I16 in (3, 7)", Truth(true)},    // i32 elements made i16 once, at compile time
      {"I16 in (65543)", Truth(false)},  // an element the left type cannot hold matches nothing
      {"F in (2, 2.5)", Truth(true)},
      {"BCD in (12.34)", Truth(true)},  // BCD compares by value
      {"100 in (3, I32)", Truth(true)},
      {"I32 in (0)", Blank(kFldBool), BlankField("I32")},
      {"MEMO in (0)", Error(kTypeMismatch)},
      {"I32 in ('1')", Error(kTypeMismatch)},
      {.text = "i32 in an array constant",
       .expected = Truth(true),
       .build = [&](Tree& t) { return t.In(t.Field("I32"), array(t, kFldInt32, 4, i32s)); }},
      {.text = "i16 in an i16 array",
       .expected = Truth(true),
       .build =
           [&](Tree& t) {
             return t.In(t.Field("I16"), array(t, kFldInt16, 2, {1, 0, 7, 0}));
           }},
      {.text = "an array of another type",
       .expected = Error(kTypeMismatch),
       .build = [&](Tree& t) { return t.In(t.Field("I16"), array(t, kFldInt32, 4, i32s)); }},
      {.text = "an array claiming more elements than bytes",
       .expected = Error(kInvalidParameter),
       .build = [&](Tree& t) { return t.In(t.Field("I32"), t.ArrayConstant(kFldInt32, 4, 4, i32s)); }},
  };
  RunCases(table, cases);
}

// Defaults: the value converted to the field's type as assign converts it,
// never wider than the field.
TEST(ExpressionNumbers, DefaultsTakeTheFieldsType) {
  StandardTable table;
  const auto into = [](const char* field) { return TextOptions{Kind::kDefault, false, 0, field}; };
  const std::vector<Case> cases = {
      {"5", Number(kFldInt16, 5), nullptr, into("I16")},
      {"70000", Blank(kFldInt16), nullptr, into("I16")},
      {"-2.9", Number(kFldInt32, -2), nullptr, into("I32")},  // truncated
      {"1e300", Blank(kFldInt32), nullptr, into("I32")},
      {"2.344", Number(kFldBcd, 2.34), nullptr, into("BCD")},
      {"1e12", Blank(kFldBcd), nullptr, into("BCD")},
      {"'abcdefghijklmnopqrstuvwxyz'", Ansi("abcdefghijklmnopqrst"), nullptr, into("S")},
      {"W", Ansi("Wide"), nullptr, into("S")},
      {"S", Wide(u"Hello"), nullptr, into("W")},
      {"I32", Blank(kFldInt16), BlankField("I32"), into("I16")},
      {"'5'", Error(kTypeMismatch), nullptr, into("I32")},
      {.text = "NaN into an integer",
       .expected = Blank(kFldInt32),
       .options = into("I32"),
       .build = [](Tree& t) { return t.Assign(t.Float(std::numeric_limits<double>::quiet_NaN()), t.Field("I32")); }},
  };
  RunCases(table, cases);
}

// The result width of a default is the field's: a BCD field's slot.
TEST(ExpressionNumbers, DefaultsHaveTheFieldsWidth) {
  StandardTable table;
  const Outcome o =
      RunBlock(table.rig, TextBlock(table.rig, "1.5", {Kind::kDefault, false, 0, "BCD"}), table.record, Kind::kDefault);
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(o.type.width, static_cast<uint32_t>(table.rig.field("BCD").iFldLen));
  EXPECT_EQ(o.type.precision, 10);
  EXPECT_EQ(o.type.scale, 2);
  EXPECT_DOUBLE_EQ(NumberOf(o), 1.5);
}

}  // namespace
}  // namespace tabulon::engine::testing
