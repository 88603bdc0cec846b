// Numbers, booleans, blanks and fixed bytes through compile and evaluate:
// balancing to float, exact and range-checked integer arithmetic, the
// float tolerance of equal, blank operands and the values of blank
// comparisons, and default values assigned into their field's type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/text/bcd.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;
using W = BlockWriter;
using R = BlockWriter::Ref;

// Makes a BCD constant of the given precision and scale. The structure starts zeroed and goes into
// the block whole, so digits the value does not use are zero bytes.
R Bcd(W& w, long double v, int precision, int scale) {
  BcdValue b{};
  (void)FloatToBcd(&b, v, precision, scale);
  return w.Constant(kFldBcd, &b, sizeof b);
}

R Single(W& w, float v) { return w.Constant(kFldSingle, &v, sizeof v); }

// Makes a field blank in the case's record by zeroing its bytes and setting its indicator. The
// zeros matter: an expression that ignored the indicator would read 0 and find x = 0 true, which
// the blank cases would show. The name is kept as a pointer until the case runs, so it has to be a
// string literal or live as long.
Prepare BlankField(const char* name, uint8_t indicator = 1) {
  return [name, indicator](const RecordRig& rig, std::vector<uint8_t>& r) {
    const DSFLDDesc& d = rig.field(name);
    std::memset(r.data() + d.iFldOffsInRec, 0, static_cast<size_t>(d.iFldLen));
    rig.SetIndicator(r, name, indicator);
  };
}

// T has to be the type the field stores, so callers spell it out, as in SetField<float> for SGL;
// deduction from a double literal would write eight bytes.
template <typename T>
Prepare SetField(const char* name, T value) {
  return [name, value](const RecordRig& rig, std::vector<uint8_t>& r) { rig.Set<T>(r, name, value); };
}

// Two operands of one type keep it, so i16 times i16 is i16, while mixed numeric types meet as
// floats: I16 + 1 as an i32 constant is the float 8. BCD always joins in as float, 12.34 + 1 =
// 13.34. The small and unsigned integers tested here, and booleans, may be compared but not added,
// which is an error at compile, not a blank.
TEST(ExpressionNumbers, ArithmeticAndComparisons) {
  StandardTable table;
  // Overflow, division by zero and a result beyond the type give a blank with code 0. The lowest
  // values differ by type: an i32 result of -2^31 counts as blank, so -2147483647 is the smallest
  // one kept, but an i16 may reach -32768. For i64, -2^63 / -1 has no representable quotient and
  // 2^40 times 2^30 is 2^70, so both are blank. Division of integers truncates, which makes -7 / 2
  // equal to -3 and not -4.
  const std::vector<Case> cases = {
      {"i32 + i32", [](W& w) { return w.Binary(kOpAdd, w.Field("I32"), w.I32(1)); }, Number(kFldInt32, 101)},
      {"i16 * i16 stays i16", [](W& w) { return w.Binary(kOpMultiply, w.Field("I16"), w.I16(3)); },
       Number(kFldInt16, 21)},
      {"i16 with i32 balances to float", [](W& w) { return w.Binary(kOpAdd, w.Field("I16"), w.I32(1)); },
       Number(kFldFloat, 8)},
      {"i16 = i32 constant", [](W& w) { return w.Binary(kOpEqual, w.Field("I16"), w.I32(7)); }, Truth(true)},
      {"quotient truncated toward zero", [](W& w) { return w.Binary(kOpDivide, w.I32(-7), w.I32(2)); },
       Number(kFldInt32, -3)},
      {"i32 overflow is blank",
       [](W& w) { return w.Binary(kOpAdd, w.I32(std::numeric_limits<int32_t>::max()), w.I32(1)); }, Blank(kFldInt32)},
      {"i32 result -2^31 is blank",
       [](W& w) { return w.Binary(kOpSubtract, w.I32(-std::numeric_limits<int32_t>::max()), w.I32(1)); },
       Blank(kFldInt32)},
      {"i32 -2^31 + 1 is not", [](W& w) { return w.Binary(kOpSubtract, w.I32(-2147483646), w.I32(1)); },
       Number(kFldInt32, -2147483647)},
      {"i16 overflow is blank", [](W& w) { return w.Binary(kOpAdd, w.Field("I16"), w.I16(32767)); }, Blank(kFldInt16)},
      {"i16 -32768 is in range", [](W& w) { return w.Binary(kOpSubtract, w.I16(-32767), w.I16(1)); },
       Number(kFldInt16, -32768)},
      {"i32 division by zero is blank", [](W& w) { return w.Binary(kOpDivide, w.Field("I32"), w.I32(0)); },
       Blank(kFldInt32)},
      {"i64 -2^63 / -1 is blank",
       [](W& w) { return w.Binary(kOpDivide, w.I64(std::numeric_limits<int64_t>::min()), w.I64(-1)); },
       Blank(kFldInt64)},
      {"i64 multiply overflow is blank",
       [](W& w) { return w.Binary(kOpMultiply, w.I64(int64_t{1} << 40), w.I64(int64_t{1} << 30)); }, Blank(kFldInt64)},
      {"float division by zero is blank", [](W& w) { return w.Binary(kOpDivide, w.Field("F"), w.F64(0)); },
       Blank(kFldFloat)},
      {"float overflow is blank", [](W& w) { return w.Binary(kOpMultiply, w.F64(1e300), w.F64(1e300)); },
       Blank(kFldFloat)},
      {"single arithmetic stays single", [](W& w) { return w.Binary(kOpMultiply, w.Field("SGL"), Single(w, 2)); },
       Number(kFldSingle, 3)},
      {"single beyond its range is blank", [](W& w) { return w.Binary(kOpMultiply, Single(w, 3e38f), Single(w, 10)); },
       Blank(kFldSingle)},
      {"BCD takes part as float", [](W& w) { return w.Binary(kOpAdd, w.Field("BCD"), Bcd(w, 1, 10, 2)); },
       Number(kFldFloat, 13.34)},
      {"BCD compared with float", [](W& w) { return w.Binary(kOpGreater, w.Field("BCD"), w.F64(12.3)); }, Truth(true)},
      {"FMT BCD field", [](W& w) { return w.Binary(kOpMultiply, w.Field("FMT"), w.I32(2)); }, Number(kFldFloat, 11)},
      {"u16 compared with i16 as float", [](W& w) { return w.Binary(kOpGreater, w.Field("U16"), w.Field("I16")); },
       Truth(true)},
      {"u64 above 2^63 compares by its unsigned value",
       [](W& w) { return w.Binary(kOpGreater, w.Field("U64"), w.F64(9.2e18)); }, Truth(true)},
      {"u32 = u32", [](W& w) { return w.Binary(kOpEqual, w.Field("U32"), w.Field("U32")); }, Truth(true)},
      {"i8 is signed", [](W& w) { return w.Binary(kOpLess, w.Field("I8"), w.I32(0)); }, Truth(true)},
      {"u8 is unsigned", [](W& w) { return w.Binary(kOpGreater, w.Field("U8"), w.I32(128)); }, Truth(true)},
      {"u16 arithmetic is refused", [](W& w) { return w.Binary(kOpAdd, w.Field("U16"), w.Field("U16")); },
       Error(kTypeMismatch)},
      {"i8 arithmetic is refused", [](W& w) { return w.Binary(kOpAdd, w.Field("I8"), w.Field("I8")); },
       Error(kTypeMismatch)},
      {"bool arithmetic is refused", [](W& w) { return w.Binary(kOpAdd, w.Field("BOOL"), w.Field("BOOL")); },
       Error(kTypeMismatch)},
      {"number with string is refused", [](W& w) { return w.Binary(kOpEqual, w.Field("I32"), w.Str("100")); },
       Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

// Float equal has an absolute tolerance of 1e-15, not equal none.
TEST(ExpressionNumbers, FloatToleranceOfEqualOnly) {
  StandardTable table;
  // As doubles, 0.1 + 0.2 and 0.3 differ by about 5.6e-17. That is within 1e-15 but not zero, so
  // equal and not equal are both true for this value.
  const Prepare point3 = SetField<double>("F", 0.1 + 0.2);
  // The other rows sit on both sides of a limit. 0.3 + 1e-14 is ten times the double tolerance
  // away. For singles, 0.01 and 0.01000005 differ by 5e-8, below 1e-7, and 0.0100002 is 2e-7 away,
  // above it.
  const std::vector<Case> cases = {
      {"0.1 + 0.2 = 0.3", [](W& w) { return w.Binary(kOpEqual, w.Field("F"), w.F64(0.3)); }, Truth(true), point3},
      {"0.1 + 0.2 <> 0.3", [](W& w) { return w.Binary(kOpNotEqual, w.Field("F"), w.F64(0.3)); }, Truth(true), point3},
      {"beyond the tolerance", [](W& w) { return w.Binary(kOpEqual, w.Field("F"), w.F64(0.3 + 1e-14)); }, Truth(false),
       point3},
      {"single tolerance 1e-7", [](W& w) { return w.Binary(kOpEqual, w.Field("SGL"), Single(w, 0.01000005f)); },
       Truth(true), SetField<float>("SGL", 0.01f)},
      {"beyond the single tolerance", [](W& w) { return w.Binary(kOpEqual, w.Field("SGL"), Single(w, 0.0100002f)); },
       Truth(false), SetField<float>("SGL", 0.01f)},
  };
  RunCases(table, cases);
}

// i64 arithmetic is exact: 2^53 + 1 survives (a double would lose it).
TEST(ExpressionNumbers, Int64ArithmeticIsExact) {
  StandardTable table;
  BlockWriter w;
  // 9007199254740993 lies between two neighbouring doubles. Passed through a double it would round
  // to 9007199254740992, and adding 2 would give ...994 instead of the exact ...995. The result is
  // therefore read and compared as an int64_t below, without a floating-point step.
  const int64_t big = (int64_t{1} << 53) + 1;
  const R root = w.Binary(kOpAdd, w.I64(big), w.I64(2));
  const Outcome o = RunBlock(table.rig, w.Tree(root), table.record);
  ASSERT_EQ(o.code, 0u);
  // Checked before the copy, since the bytes are an int64_t only if the sum kept the type of its
  // operands.
  ASSERT_EQ(o.type.type, kFldInt64);
  int64_t v = 0;
  std::memcpy(&v, o.value.data(), sizeof v);
  EXPECT_EQ(v, big + 2);
}

TEST(ExpressionNumbers, BlankOperandsAndBooleans) {
  StandardTable table;
  const Prepare blank_i32 = BlankField("I32");
  // A comparison or arithmetic with a blank operand is itself blank, yet a blank comparison still
  // carries a truth value, taken from the zeroed bytes. Not works on that value and drops the
  // blank: x = 5 is false over the zeros, so its negation is a plain true. Is not blank answers a
  // blank field with a blank and not with false. The indicators 1, 2 and 0x80 all count as blank;
  // a present value needs 0.
  const std::vector<Case> cases = {
      {"x = 0 on a blank x is blank (a filter reads false)",
       [](W& w) { return w.Binary(kOpEqual, w.Field("I32"), w.I32(0)); }, Blank(kFldBool), blank_i32},
      {"x = 5 on a blank x", [](W& w) { return w.Binary(kOpEqual, w.Field("I32"), w.I32(5)); }, Blank(kFldBool),
       blank_i32},
      {"x = 0 and 1 = 1 is true on a blank x",
       [](W& w) {
         // The left comparison is blank but true underneath, as the zeroed I32 equals 0. And
         // combines the two truth values and returns a result that is not blank, which changes
         // what a filter built this way selects.
         return w.Binary(kOpAnd, w.Binary(kOpEqual, w.Field("I32"), w.I32(0)), w.Binary(kOpEqual, w.I32(1), w.I32(1)));
       },
       Truth(true), blank_i32},
      {"is blank", [](W& w) { return w.Unary(kOpIsBlank, w.Field("I32")); }, Truth(true), blank_i32},
      {"is blank of a present field", [](W& w) { return w.Unary(kOpIsBlank, w.Field("I32")); }, Truth(false)},
      {"is not blank of a blank field is blank", [](W& w) { return w.Unary(kOpIsNotBlank, w.Field("I32")); },
       Blank(kFldBool), blank_i32},
      {"is not blank", [](W& w) { return w.Unary(kOpIsNotBlank, w.Field("I32")); }, Truth(true)},
      {"indicator 2 (unchanged) is blank", [](W& w) { return w.Unary(kOpIsBlank, w.Field("I32")); }, Truth(true),
       BlankField("I32", 2)},
      {"any non-zero indicator is blank", [](W& w) { return w.Binary(kOpAdd, w.Field("I32"), w.I32(1)); },
       Blank(kFldInt32), BlankField("I32", 0x80)},
      {"arithmetic on a blank operand is blank", [](W& w) { return w.Binary(kOpAdd, w.I32(1), w.Field("I32")); },
       Blank(kFldInt32), blank_i32},
      {"not", [](W& w) { return w.Unary(kOpNot, w.Binary(kOpEqual, w.Field("I32"), w.I32(100))); }, Truth(false)},
      {"not of a blank comparison is never blank",
       [](W& w) { return w.Unary(kOpNot, w.Binary(kOpEqual, w.Field("I32"), w.I32(5))); }, Truth(true), blank_i32},
      {"or", [](W& w) { return w.Binary(kOpOr, w.Bool(false), w.Field("BOOL")); }, Truth(true)},
      {"bool = bool", [](W& w) { return w.Binary(kOpEqual, w.Field("BOOL"), w.Bool(true)); }, Truth(true)},
      {"a boolean field as the whole filter", [](W& w) { return w.Field("BOOL"); }, Truth(true)},
      {"not of a number is refused", [](W& w) { return w.Unary(kOpNot, w.Field("I32")); }, Error(kTypeMismatch)},
      {"and of numbers is refused", [](W& w) { return w.Binary(kOpAnd, w.Field("I32"), w.Field("I32")); },
       Error(kTypeMismatch)},
      {"a non-boolean result is no filter match", [](W& w) { return w.Field("I32"); }, Number(kFldInt32, 100)},
  };
  RunCases(table, cases);
}

TEST(ExpressionNumbers, FixedBytesCompareTheirBytes) {
  StandardTable table;
  // Static because the lambdas in the table capture nothing and can still name static arrays.
  // BYTES holds 1, 2, 3, 4, so other differs in the last byte, and shorter must not match merely
  // because its three bytes are a prefix.
  static const uint8_t same[] = {1, 2, 3, 4};
  static const uint8_t other[] = {1, 2, 3, 5};
  static const uint8_t shorter[] = {1, 2, 3};
  const std::vector<Case> cases = {
      {"equal", [](W& w) { return w.Binary(kOpEqual, w.Field("BYTES"), w.Constant(kFldBytes, same, 4)); }, Truth(true)},
      {"different", [](W& w) { return w.Binary(kOpEqual, w.Field("BYTES"), w.Constant(kFldBytes, other, 4)); },
       Truth(false)},
      {"not equal", [](W& w) { return w.Binary(kOpNotEqual, w.Field("BYTES"), w.Constant(kFldBytes, other, 4)); },
       Truth(true)},
      {"a shorter value is not padded with non-zero bytes",
       [](W& w) { return w.Binary(kOpEqual, w.Field("BYTES"), w.Constant(kFldBytes, shorter, 3)); }, Truth(false)},
      {"no order", [](W& w) { return w.Binary(kOpLess, w.Field("BYTES"), w.Constant(kFldBytes, same, 4)); },
       Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

TEST(ExpressionNumbers, InListsAndArrays) {
  StandardTable table;
  // Three elements of four bytes make 12 bytes. The row that claims four elements would need 16,
  // so compile has to refuse it before evaluation could read past the array.
  static const int32_t values[] = {1, 100, 5};
  static const int16_t shorts[] = {1, 7};
  // List elements are converted to the left operand's type. 65543 is 65536 + 7, so cutting it to
  // 16 bits would give 7 and match I16 by mistake; it must match nothing instead. An array
  // constant is not converted and needs the left type exactly. BCD compares by value, so 12.34
  // with scale 4 equals the field's 12.34 with scale 2. A blank left operand makes the result
  // blank.
  const std::vector<Case> cases = {
      {"i32 in a list",
       [](W& w) {
         return w.In(w.Field("I32"), w.List({w.I32(1), w.I32(100)}));
       },
       Truth(true)},
      {"i32 not in a list",
       [](W& w) {
         return w.In(w.Field("I32"), w.List({w.I32(1), w.I32(2)}));
       },
       Truth(false)},
      {"i16 in a list of i32 constants converted once",
       [](W& w) {
         // Arithmetic on an i16 and an i32 balances to float, but here the constant 7 is brought
         // down to i16, where it fits.
         return w.In(w.Field("I16"), w.List({w.I32(3), w.I32(7)}));
       },
       Truth(true)},
      {"an element that does not fit the left type matches nothing",
       [](W& w) { return w.In(w.Field("I16"), w.List({w.I32(65543)})); }, Truth(false)},
      {"float in a list of integers",
       [](W& w) {
         return w.In(w.Field("F"), w.List({w.I32(2), w.F64(2.5)}));
       },
       Truth(true)},
      {"BCD in a list compares by value", [](W& w) { return w.In(w.Field("BCD"), w.List({Bcd(w, 12.34L, 20, 4)})); },
       Truth(true)},
      {"a list element from a field",
       [](W& w) {
         // An element need not be a constant: this one takes its value, 100, from the record being
         // evaluated.
         return w.In(w.I32(100), w.List({w.I32(3), w.Field("I32")}));
       },
       Truth(true)},
      {"i32 in an array constant",
       [](W& w) { return w.In(w.Field("I32"), w.Array(kFldInt32, 4, 3, values, sizeof values)); }, Truth(true)},
      {"i16 in an i16 array", [](W& w) { return w.In(w.Field("I16"), w.Array(kFldInt16, 2, 2, shorts, 4)); },
       Truth(true)},
      {"an array of another type is refused",
       [](W& w) { return w.In(w.Field("I16"), w.Array(kFldInt32, 4, 3, values, sizeof values)); },
       Error(kTypeMismatch)},
      {"an array claiming more elements than bytes",
       [](W& w) { return w.In(w.Field("I32"), w.Array(kFldInt32, 4, 4, values, sizeof values)); },
       Error(kInvalidParameter)},
      {"a blank left operand", [](W& w) { return w.In(w.Field("I32"), w.List({w.I32(0)})); }, Blank(kFldBool),
       BlankField("I32")},
      {"blob on the left is refused", [](W& w) { return w.In(w.Field("MEMO"), w.List({w.I32(0)})); },
       Error(kTypeMismatch)},
      {"a string element for a number is refused", [](W& w) { return w.In(w.Field("I32"), w.List({w.Str("1")})); },
       Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

// Defaults: the value converted to the field's type as assign converts it,
// never wider than the field.
TEST(ExpressionNumbers, AssignConvertsIntoTheField) {
  StandardTable table;
  // Numbers are fitted to the field: -2.9 truncates to -2, and 2.344 becomes 2.34 at scale 2. What
  // cannot fit is blank, not wrapped or clipped: 70000 is above 32767, and 1e12 has 13 digits
  // where precision 10 with scale 2 leaves 8 before the point. Text is cut instead, from 26
  // letters to the 20 that S holds, and is converted between ANSI and UTF-16. Text into a number
  // is a type mismatch. Without an assign the value keeps its own type.
  const std::vector<Case> cases = {
      {"i32 into i16", [](W& w) { return w.Binary(kOpAssign, w.I32(5), w.Field("I16")); }, Number(kFldInt16, 5),
       nullptr, Kind::kDefault},
      {"too large for i16 is blank", [](W& w) { return w.Binary(kOpAssign, w.I32(70000), w.Field("I16")); },
       Blank(kFldInt16), nullptr, Kind::kDefault},
      {"float into i32 truncates", [](W& w) { return w.Binary(kOpAssign, w.F64(-2.9), w.Field("I32")); },
       Number(kFldInt32, -2), nullptr, Kind::kDefault},
      {"NaN into i32 is blank",
       [](W& w) { return w.Binary(kOpAssign, w.F64(std::numeric_limits<double>::quiet_NaN()), w.Field("I32")); },
       Blank(kFldInt32), nullptr, Kind::kDefault},
      {"float into BCD at the field's scale", [](W& w) { return w.Binary(kOpAssign, w.F64(2.344), w.Field("BCD")); },
       Number(kFldBcd, 2.34), nullptr, Kind::kDefault},
      {"too large for the BCD field is blank", [](W& w) { return w.Binary(kOpAssign, w.F64(1e12), w.Field("BCD")); },
       Blank(kFldBcd), nullptr, Kind::kDefault},
      {"a long string cut to the field",
       [](W& w) { return w.Binary(kOpAssign, w.Str("abcdefghijklmnopqrstuvwxyz"), w.Field("S")); },
       Ansi("abcdefghijklmnopqrst"), nullptr, Kind::kDefault},
      {"UTF-16 text into an ANSI field", [](W& w) { return w.Binary(kOpAssign, w.WideStr(u"abc"), w.Field("S")); },
       Ansi("abc"), nullptr, Kind::kDefault},
      {"ANSI text into a UTF-16 field", [](W& w) { return w.Binary(kOpAssign, w.Str("abc"), w.Field("W")); },
       Wide(u"abc"), nullptr, Kind::kDefault},
      {"a blank value is blank", [](W& w) { return w.Binary(kOpAssign, w.Field("I32"), w.Field("I16")); },
       Blank(kFldInt16), BlankField("I32"), Kind::kDefault},
      {"text into a number is refused", [](W& w) { return w.Binary(kOpAssign, w.Str("5"), w.Field("I32")); },
       Error(kTypeMismatch), nullptr, Kind::kDefault},
      {"a field as the whole expression", [](W& w) { return w.Field("I32"); }, Number(kFldInt32, 100), nullptr,
       Kind::kDefault},
      {"a constant as the whole expression", [](W& w) { return w.F64(4.25); }, Number(kFldFloat, 4.25), nullptr,
       Kind::kDefault},
  };
  RunCases(table, cases);
}

// The result width of a default is the field's: a BCD field's slot.
TEST(ExpressionNumbers, AssignResultHasTheFieldsWidth) {
  StandardTable table;
  BlockWriter w;
  const R root = w.Binary(kOpAssign, w.F64(1.5), w.Field("BCD"));
  const Outcome o = RunBlock(table.rig, w.WithHeader(root, "", 5, false), table.record, Kind::kDefault);
  ASSERT_EQ(o.code, 0u);
  // The float source is eight bytes wide, but the result must report the target's slot as given by
  // the field's descriptor, along with its precision and scale. Code that copies the result into
  // the record by this width then stays inside the field.
  EXPECT_EQ(o.type.width, static_cast<uint32_t>(table.rig.field("BCD").iFldLen));
  EXPECT_EQ(o.type.precision, 10);
  EXPECT_EQ(o.type.scale, 2);
}

}  // namespace
}  // namespace tabulon::engine::testing
