// Script values: the operators on every pair of kinds (numeric strings read
// as numbers, "+" joining strings, Null and Empty, overflow to floats,
// errors naming the value) and the conversions between kinds.
#include "platform/script/fs_errors.h"
#include "platform/script/fs_value.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

#include <limits>

namespace tabulon::fs {
namespace {

// These builders fix the kind of each operand in the tables below: I(5) is an Integer and F(5) a
// Float even though the literals look alike, so a row states the expected kind as well as the
// number. S takes UTF-16 literals, hence the u prefix in the rows.
TfsValue S(const char16_t* text) { return TfsValue(QString::fromUtf16(text)); }
TfsValue I(int64_t value) { return TfsValue(value); }
TfsValue F(double value) { return TfsValue(value); }
TfsValue B(bool value) { return TfsValue(value); }
TfsValue N() { return TfsValue::MakeNull(); }
TfsValue E() { return TfsValue(); }
TfsValue O(uint32_t handle) { return TfsValue::MakeObject(handle); }

// Type and text together tell two scalar values apart.
::testing::AssertionResult Same(const TfsValue& expected, const TfsValue& actual) {
  // The kind has to be compared because I(5), F(5) and S(u"5") all read "5" as text. Floats are
  // compared by their rounded text, so digits beyond it do not count. AsString throws for an
  // array, so this helper suits scalars only, and its failure message below has the same limit.
  if (expected.Type() == actual.Type() && expected.AsString() == actual.AsString()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected type " << int(expected.Type()) << " '"
                                       << expected.AsString().toStdString() << "', got type " << int(actual.Type())
                                       << " '" << actual.AsString().toStdString() << "'";
}

// One row of the operator table. When error is set, expected is never read and the rows fill it
// with E().
struct BinaryCase {
  TfsBinaryOp op;
  TfsValue left;
  TfsValue right;
  TfsValue expected;
  const char* error;  // part of the message when it must fail, else null
};

// Each row is independent: the loop at the end either expects an error whose message contains the
// given fragment, or compares the result by kind and text. New behaviour is covered by adding a
// row.
TEST(ScriptValue, BinaryOperatorsTable) {
  using Op = TfsBinaryOp;
  // The two ends of the Integer range drive the overflow rows: max + 1 and min - 1 must turn into
  // Floats near 2^63 and -2^63 instead of wrapping around.
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  // Some results worth tracing: "-3" - "1E1" is a Float because the exponent form reads as one.
  // True + 1 is 0 since True counts as -1. Shr fills with zeros, so -1, all 64 bits set, shifted
  // by 60 leaves four bits, 15. IntDiv and Mod cut toward zero: -7 gives -3 by 2 and -1 by 3. The
  // smallest Integer divided by -1 is 2^63, which no Integer holds, so IntDiv gives a Float while
  // Mod still gives 0. Equal on unreadable text is just false, but Less on it is an error.
  const BinaryCase cases[] = {
      // numeric strings
      {Op::Multiply, S(u"5"), S(u"7"), I(35), nullptr},
      {Op::Add, S(u"5"), S(u"7"), S(u"57"), nullptr},
      {Op::Multiply, S(u"2,5"), I(2), F(5), nullptr},
      {Op::Multiply, S(u" 2.5 "), I(2), F(5), nullptr},
      {Op::Add, S(u"5"), I(1), I(6), nullptr},
      {Op::Subtract, S(u"-3"), S(u"1E1"), F(-13), nullptr},
      {Op::Add, S(u"a"), I(1), E(), "Could not convert 'a' to a number"},
      {Op::Multiply, S(u"a"), I(2), E(), "'a'"},
      {Op::Multiply, S(u""), I(2), E(), "''"},
      {Op::Add, S(u"inf"), F(1), E(), "'inf'"},
      // strings join, Empty joins as ""
      {Op::Add, S(u"ab"), S(u"cd"), S(u"abcd"), nullptr},
      {Op::Add, E(), S(u"x"), S(u"x"), nullptr},
      // integer arithmetic, overflow to float, division
      {Op::Add, I(2), I(3), I(5), nullptr},
      {Op::Add, I(max), I(1), F(9223372036854775808.0), nullptr},
      {Op::Subtract, I(min), I(1), F(-9223372036854775808.0), nullptr},
      {Op::Multiply, I(max), I(2), F(18446744073709551614.0), nullptr},
      {Op::Divide, I(5), I(2), F(2.5), nullptr},
      {Op::Divide, I(4), I(2), F(2), nullptr},
      {Op::Divide, I(1), I(0), E(), "Division by zero"},
      {Op::IntDiv, I(7), I(2), I(3), nullptr},
      {Op::IntDiv, I(-7), I(2), I(-3), nullptr},
      {Op::IntDiv, I(min), I(-1), F(9223372036854775808.0), nullptr},
      {Op::IntDiv, I(7), I(0), E(), "Division by zero"},
      {Op::Mod, I(-7), I(3), I(-1), nullptr},
      {Op::Mod, I(min), I(-1), I(0), nullptr},
      {Op::Mod, I(7), S(u"0"), E(), "Division by zero"},
      {Op::Shl, I(1), I(4), I(16), nullptr},
      {Op::Shr, I(-1), I(60), I(15), nullptr},
      {Op::Add, F(0.1), F(0.2), F(0.30000000000000004), nullptr},
      // Empty is 0, Null spreads, Booleans are -1/0
      {Op::Add, E(), I(4), I(4), nullptr},
      {Op::Multiply, N(), I(4), N(), nullptr},
      {Op::Add, S(u"a"), N(), N(), nullptr},
      {Op::Add, B(true), I(1), I(0), nullptr},
      // logic and bits
      {Op::And, B(true), B(false), B(false), nullptr},
      {Op::Or, B(true), B(false), B(true), nullptr},
      {Op::Xor, B(true), B(true), B(false), nullptr},
      {Op::And, I(12), I(10), I(8), nullptr},
      {Op::Or, I(12), I(10), I(14), nullptr},
      {Op::Xor, I(12), I(10), I(6), nullptr},
      {Op::And, S(u"TRUE"), B(true), B(true), nullptr},
      {Op::AndAlso, B(true), I(0), B(false), nullptr},
      {Op::OrElse, B(false), S(u"true"), B(true), nullptr},
      {Op::And, N(), B(true), N(), nullptr},
      // comparisons
      {Op::Less, S(u"B"), S(u"a"), B(true), nullptr},  // text, case matters
      {Op::Equal, S(u"a"), S(u"A"), B(false), nullptr},
      {Op::Equal, S(u"10"), I(10), B(true), nullptr},
      {Op::Less, S(u"9"), I(10), B(true), nullptr},
      {Op::Equal, S(u"2,5"), F(2.5), B(true), nullptr},
      {Op::Equal, S(u"x"), I(1), B(false), nullptr},
      {Op::NotEqual, S(u"x"), I(1), B(true), nullptr},
      {Op::Less, S(u"x"), I(1), E(), "'x'"},
      {Op::Equal, I(2), F(2.0), B(true), nullptr},
      {Op::GreaterEqual, F(2.5), I(2), B(true), nullptr},
      {Op::Less, B(false), B(true), B(true), nullptr},
      {Op::Equal, N(), N(), B(true), nullptr},
      {Op::Equal, N(), I(0), B(false), nullptr},
      {Op::NotEqual, N(), I(0), B(true), nullptr},
      {Op::Less, N(), I(1), B(false), nullptr},
      {Op::Greater, I(1), N(), B(false), nullptr},
      {Op::Equal, E(), S(u""), B(true), nullptr},
      {Op::Equal, E(), I(0), B(true), nullptr},
      {Op::Equal, O(0), I(0), B(true), nullptr},
      {Op::Equal, O(7), O(7), B(true), nullptr},
      {Op::NotEqual, O(7), O(8), B(true), nullptr},
      {Op::Equal, O(0), E(), B(true), nullptr},
      {Op::Equal, O(1), S(u"1"), B(false), nullptr},
      // operands that do not apply
      {Op::Add, O(1), I(1), E(), "object"},
      {Op::Add, TfsValue::MakeArray({I(1)}), I(1), E(), "array"},
      {Op::Equal, TfsValue::MakeArray({I(1)}), I(1), E(), "array"},
      {Op::And, TfsValue::MakeArray({}), B(true), E(), "array"},
  };
  // Counts from 0 and is used only in the trace, since a row carries no name of its own.
  int row = 0;
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << row++ << " op " << int(c.op));
    if (c.error != nullptr) {
      // A try block instead of EXPECT_THROW, because the message has to be examined too.
      try {
        (void)ApplyBinary(c.op, c.left, c.right);
        // Reached only when ApplyBinary returned a value. The failure is recorded without leaving
        // the loop, so later rows still run.
        ADD_FAILURE() << "no error";
      } catch (const EfsValueError& e) {
        // A part of the message is enough, so a row can give just the quoted value, such as 'a',
        // or the kind, such as "array".
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.error))) << e.Message().toStdString();
      }
      continue;
    }
    EXPECT_TRUE(Same(c.expected, ApplyBinary(c.op, c.left, c.right)));
  }
}

// Unary operators read numeric strings as the binary ones do, and Null passes through Not and
// Negate unchanged.
TEST(ScriptValue, UnaryOperators) {
  EXPECT_TRUE(Same(I(-5), ApplyUnary(TfsUnaryOp::Negate, S(u"5"))));
  EXPECT_TRUE(Same(F(-2.5), ApplyUnary(TfsUnaryOp::Negate, S(u"2,5"))));
  // Negating -2^63 gives 2^63, one more than the largest Integer, so the result becomes a Float.
  EXPECT_TRUE(Same(F(9223372036854775808.0), ApplyUnary(TfsUnaryOp::Negate, I(std::numeric_limits<int64_t>::min()))));
  // Plus is not a plain copy: it turns the text into a number, here an Integer with the blanks
  // dropped.
  EXPECT_TRUE(Same(I(7), ApplyUnary(TfsUnaryOp::Plus, S(u" 7 "))));
  EXPECT_TRUE(Same(B(false), ApplyUnary(TfsUnaryOp::Not, B(true))));
  // On an Integer, Not flips each bit: 5 becomes -6. On a Boolean, as in the row before it, Not is
  // logical.
  EXPECT_TRUE(Same(I(-6), ApplyUnary(TfsUnaryOp::Not, I(5))));
  EXPECT_TRUE(Same(N(), ApplyUnary(TfsUnaryOp::Not, N())));
  EXPECT_TRUE(Same(N(), ApplyUnary(TfsUnaryOp::Negate, N())));
  EXPECT_THROW((void)ApplyUnary(TfsUnaryOp::Negate, S(u"abc")), EfsValueError);
}

TEST(ScriptValue, ReadsNumbersFromText) {
  struct Case {
    const char16_t* text;
    TfsValue expected;  // Empty: not a number
  };
  // Integer text too large for an Integer still reads, as a Float: twenty nines give 1e20. The two
  // ends of the Float range differ: 1e999 is refused, while 1e-400 is accepted and becomes 0.
  // Comma and point both work as the decimal sign, but only one may appear, and a second sign
  // character makes the text unreadable.
  const Case cases[] = {
      {u"5", I(5)},        {u"-3", I(-3)},  {u" 7 ", I(7)},  {u"2,5", F(2.5)}, {u"2.5", F(2.5)},
      {u"1E5", F(1e5)},    {u"+4", I(4)},   {u"", E()},      {u"  ", E()},     {u"a", E()},
      {u"1,2,3", E()},     {u"nan", E()},   {u"1e999", E()}, {u"$FF", E()},    {u"99999999999999999999", F(1e20)},
      {u"1e-400", F(0.0)}, {u"+-5.5", E()}, {u"++5", E()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    TfsValue n;
    const bool ok = TryReadNumber(QString::fromUtf16(c.text), &n);
    // An Empty expectation doubles as the mark for "must be refused", which works because no row
    // expects Empty from a successful read.
    EXPECT_EQ(ok, !c.expected.IsEmpty());
    if (ok) {
      EXPECT_TRUE(Same(c.expected, n));
    }
  }
}

TEST(ScriptValue, Conversions) {
  // Text of each kind: floats in the fixed value text.
  EXPECT_EQ(F(2.5).AsString(), "2,5");
  // A whole Float has no decimals in its text, so the text alone cannot tell it from an Integer.
  EXPECT_EQ(F(5).AsString(), "5");
  EXPECT_EQ(F(1.5e20).AsString(), "1,5E20");
  EXPECT_EQ(I(-42).AsString(), "-42");
  EXPECT_EQ(B(true).AsString(), "True");
  EXPECT_EQ(N().AsString(), "");
  EXPECT_EQ(E().AsString(), "");
  EXPECT_EQ(O(12).AsString(), "12");
  // An array has no text form, so asking for one throws instead of giving an empty string.
  EXPECT_THROW((void)TfsValue::MakeArray({}).AsString(), EfsValueError);

  // Integers: half to even; True is -1 as the framework's variants have it.
  EXPECT_EQ(F(2.5).AsInteger(), 2);
  // Rounding halves away from zero would also give 4 here; the 2.5 case before it, which gives 2,
  // tells the two rules apart.
  EXPECT_EQ(F(3.5).AsInteger(), 4);
  EXPECT_EQ(F(-2.5).AsInteger(), -2);
  EXPECT_EQ(F(-3.5).AsInteger(), -4);
  EXPECT_EQ(F(2.4999).AsInteger(), 2);
  // The text is first read as the number 2.5 and then rounded half to even, so it gives 2 like the
  // Float.
  EXPECT_EQ(S(u"2,5").AsInteger(), 2);
  EXPECT_EQ(B(true).AsInteger(), -1);
  EXPECT_EQ(E().AsInteger(), 0);
  // 1e30 lies far beyond the Integer range of about 9.2e18, and the conversion must throw because
  // no Integer can stand for it.
  EXPECT_THROW((void)F(1e30).AsInteger(), EfsValueError);
  // Null and Empty part ways here: Empty converts to 0, Null has no integer value and throws.
  EXPECT_THROW((void)N().AsInteger(), EfsValueError);
  EXPECT_DOUBLE_EQ(S(u"1,25").AsFloat(), 1.25);

  // Booleans from text in any case or numbers.
  EXPECT_TRUE(S(u"tRUE").AsBoolean());
  EXPECT_FALSE(S(u"False").AsBoolean());
  // Text other than true or false is read as a number, and any non-zero one, not just 1 or -1,
  // counts as true.
  EXPECT_TRUE(S(u"2").AsBoolean());
  EXPECT_FALSE(S(u"0").AsBoolean());
  EXPECT_FALSE(E().AsBoolean());
  try {
    (void)S(u"yes").AsBoolean();
    ADD_FAILURE() << "no error";
  } catch (const EfsValueError& e) {
    EXPECT_EQ(e.Message(), "Could not convert 'yes' to Boolean");
  }

  // Handles: objects, integers in range, nil for Empty and Null.
  EXPECT_EQ(O(9).AsHandle(), 9u);
  // The largest 32-bit value still fits a handle. The next one, 4294967296, must throw: cut to 32
  // bits it would be 0, the nil handle.
  EXPECT_EQ(I(4294967295).AsHandle(), 4294967295u);
  EXPECT_EQ(N().AsHandle(), 0u);
  EXPECT_THROW((void)I(4294967296).AsHandle(), EfsValueError);
  EXPECT_THROW((void)I(-1).AsHandle(), EfsValueError);
  // Numeric text works in arithmetic but not as a handle, so "1" is refused although it reads as
  // 1.
  EXPECT_THROW((void)S(u"1").AsHandle(), EfsValueError);
}

// Copying an array value and then writing through one copy must leave the other unchanged.
TEST(ScriptValue, ArraysShareUntilWritten) {
  TfsValue a = TfsValue::MakeArray({I(1), S(u"x")});
  TfsValue b = a;
  // The write goes through MutableElements, which has to give b elements of its own first;
  // otherwise a would read 99 as well.
  b.MutableElements()[0] = I(99);
  EXPECT_EQ(a.Elements()[0].AsInteger(), 1);
  EXPECT_EQ(b.Elements()[0].AsInteger(), 99);
  // The element that was not written must still be there after b has parted from a.
  EXPECT_EQ(b.Elements()[1].AsString(), "x");
  EXPECT_THROW((void)I(1).Elements(), EfsValueError);
}

}  // namespace
}  // namespace tabulon::fs
