// Strings through compile and evaluate: comparisons under the locale with
// the case flag, partial lengths and "FixedChar" fields, concatenation,
// like (constant and field patterns, blobs), the string functions, UTF-16
// operands and the conversions between the two.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;
using W = BlockWriter;
using R = BlockWriter::Ref;

// Builds small expression blocks over string operands, compiles and evaluates them on a record,
// and checks the result type, text, blank state or refusal code. Most tests fill a table of rows
// and hand it to RunCases, which gives each row a new writer and its own copy of the standard
// record. The prepare helpers at the top are what a row uses to change that copy, so rows don't
// affect each other. Checks that a table can't express, such as a result's width or another code
// page, go through RunBlock directly.
Prepare Text(const char* name, std::string text) {
  return [name, text](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetText(r, name, text); };
}

// Sets the field's indicator to 1, which the rows below expect to make the operand blank; this
// differs from a field holding an empty string.
Prepare BlankField(const char* name) {
  return [name](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetIndicator(r, name, 1); };
}

// Binary compares whole values, while Compare adds the case flag and a partial length, where 0
// means no cut. With length 3, equality cuts both sides, so "Hello" and "Help" meet as "Hel".
// Inequality cuts just the field, so "Hel" differs from "Help" but not from "Hel". The
// unterminated row fills the slot of S with 21 letters, leaving no room for a terminator, and
// still has to compare equal.
TEST(ExpressionStrings, AnsiComparisons) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"equal", [](W& w) { return w.Binary(kOpEqual, w.Field("S"), w.Str("Hello")); }, Truth(true)},
      {"letter case counts", [](W& w) { return w.Binary(kOpEqual, w.Field("S"), w.Str("hello")); }, Truth(false)},
      {"case-insensitive flag", [](W& w) { return w.Compare(kOpEqual, w.Field("S"), w.Str("HELLO"), true, 0); },
       Truth(true)},
      {"partial length", [](W& w) { return w.Compare(kOpEqual, w.Field("S"), w.Str("Help"), false, 3); }, Truth(true)},
      {"not equal cuts only the field's side",
       [](W& w) { return w.Compare(kOpNotEqual, w.Field("S"), w.Str("Help"), false, 3); }, Truth(true)},
      {"not equal with the field cut to the constant",
       [](W& w) { return w.Compare(kOpNotEqual, w.Field("S"), w.Str("Hel"), false, 3); }, Truth(false)},
      {"FixedChar ignores trailing blanks", [](W& w) { return w.Binary(kOpEqual, w.Field("FIXED"), w.Str("AB")); },
       Truth(true)},
      {"FixedChar still compares the text", [](W& w) { return w.Binary(kOpEqual, w.Field("FIXED"), w.Str("ABC")); },
       Truth(false)},
      {"other fields keep their trailing blanks", [](W& w) { return w.Binary(kOpEqual, w.Field("S"), w.Str("AB")); },
       Truth(false), Text("S", "AB  ")},
      {"less", [](W& w) { return w.Binary(kOpLess, w.Field("S"), w.Str("World")); }, Truth(true)},
      {"greater or equal", [](W& w) { return w.Binary(kOpGreaterOrEqual, w.Field("S"), w.Str("Hello")); }, Truth(true)},
      {"order under the locale, not by bytes", [](W& w) { return w.Binary(kOpLess, w.Field("S"), w.Str("Banana")); },
       Truth(true), Text("S", "apple")},
      {"a blank field", [](W& w) { return w.Binary(kOpEqual, w.Field("S"), w.Str("")); }, Blank(kFldBool),
       BlankField("S")},
      {"a record slot without its terminator is read within the slot",
       [](W& w) { return w.Binary(kOpEqual, w.Field("S"), w.Str("abcdefghijklmnopqrstu")); }, Truth(true),
       [](const RecordRig& rig, std::vector<uint8_t>& r) { rig.Put(r, "S", "abcdefghijklmnopqrstu", 21); }},
  };
  RunCases(table, cases);
}

TEST(ExpressionStrings, ConcatenationStaysWithinItsWidth) {
  StandardTable table;
  const std::string twenty(20, 'x');
  // The full-field row puts 20 characters in each operand, so all 40 must arrive without
  // truncation.
  const std::vector<Case> cases = {
      {"two strings", [](W& w) { return w.Binary(kOpAdd, w.Field("S"), w.Str(", world")); }, Ansi("Hello, world")},
      {"full fields", [](W& w) { return w.Binary(kOpAdd, w.Field("S"), w.Field("S")); }, Ansi(twenty + twenty),
       Text("S", twenty)},
      {"a blank operand makes it blank", [](W& w) { return w.Binary(kOpAdd, w.Field("S"), w.Str("!")); },
       Blank(kFldZString), BlankField("S")},
  };
  RunCases(table, cases);
  // RunCases compares the type and value but not the width, so the width is checked on an outcome
  // obtained directly.
  BlockWriter w;
  const Outcome o = RunBlock(table.rig, w.Tree(w.Binary(kOpAdd, w.Field("S"), w.Field("ADDR.CITY"))), table.record);
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(o.type.width, 42u);  // the sum of the operands' widths
}

// The left operand is the text and the right one the pattern, which has to cover the whole text:
// "memo%" fails on the memo that "%memo%" matches. The escape row's C++ literal reaches the block
// as 50\%, where the backslash makes the percent sign an ordinary character. Text and pattern may
// differ in encoding, and the case flag works for memos too.
TEST(ExpressionStrings, Like) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"prefix", [](W& w) { return w.Binary(kOpLike, w.Field("S"), w.Str("He%")); }, Truth(true)},
      {"one character", [](W& w) { return w.Binary(kOpLike, w.Field("S"), w.Str("H_llo")); }, Truth(true)},
      {"no match", [](W& w) { return w.Binary(kOpLike, w.Field("S"), w.Str("%x%")); }, Truth(false)},
      {"case flag", [](W& w) { return w.Compare(kOpLike, w.Field("S"), w.Str("hE%"), true, 0); }, Truth(true)},
      {"escape", [](W& w) { return w.Binary(kOpLike, w.Field("S"), w.Str("50\\%")); }, Truth(true), Text("S", "50%")},
      {"a pattern from a field", [](W& w) { return w.Binary(kOpLike, w.Str("Hello"), w.Field("S")); }, Truth(true),
       Text("S", "H%o")},
      {"a UTF-16 pattern over ANSI text", [](W& w) { return w.Binary(kOpLike, w.Field("S"), w.WideStr(u"%ll%")); },
       Truth(true)},
      {"memo text", [](W& w) { return w.Binary(kOpLike, w.Field("MEMO"), w.Str("%memo%")); }, Truth(true)},
      {"memo text, no match", [](W& w) { return w.Binary(kOpLike, w.Field("MEMO"), w.Str("memo%")); }, Truth(false)},
      {"a blank memo is blank", [](W& w) { return w.Binary(kOpLike, w.Field("MEMO"), w.Str("%")); }, Blank(kFldBool),
       BlankField("MEMO")},
      {"a WideText memo matches as UTF-16",
       [](W& w) { return w.Binary(kOpLike, w.Field("WMEMO"), w.Str("Wide m_mo")); }, Truth(true)},
      {"a WideText memo with a UTF-16 pattern",
       [](W& w) { return w.Compare(kOpLike, w.Field("WMEMO"), w.WideStr(u"%MEMO"), true, 0); }, Truth(true)},
      {"like on numbers is refused", [](W& w) { return w.Binary(kOpLike, w.Field("I32"), w.I32(1)); },
       Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

TEST(ExpressionStrings, Functions) {
  StandardTable table;
  // Function names match in any letter case. Refused calls fail while compiling, so their rows
  // compare just the code. The two array rows differ by one byte: "Hi" and "Hello" with their
  // terminators take 3 + 6 = 9 bytes, and passing 8 drops the last terminator, which is refused as
  // an invalid parameter rather than a type mismatch.
  const std::vector<Case> cases = {
      {"upper", [](W& w) { return w.Call("upper", {w.Field("S")}); }, Ansi("HELLO")},
      {"lower, any letter case of the name", [](W& w) { return w.Call("LoWeR", {w.Field("S")}); }, Ansi("hello")},
      {"upper of Cyrillic in 1251", [](W& w) { return w.Call("upper", {w.Field("S")}); },
       Ansi(nls::Utf16ToAnsi(u"ПРИВЕТ", 1251)), Text("S", nls::Utf16ToAnsi(u"привет", 1251))},
      {"upper with two arguments is refused",
       [](W& w) {
         // Both arguments are valid strings, so it is their number that gets refused.
         return w.Call("upper", {w.Field("S"), w.Field("S")});
       },
       Error(kTypeMismatch)},
      {"upper of a number is refused", [](W& w) { return w.Call("upper", {w.Field("I32")}); }, Error(kTypeMismatch)},
      {"trim", [](W& w) { return w.Call("trim", {w.Str("  ab  ")}); }, Ansi("ab")},
      {"triml", [](W& w) { return w.Call("triml", {w.Str("  ab  ")}); }, Ansi("ab  ")},
      {"trimleft", [](W& w) { return w.Call("trimleft", {w.Str("  ab  ")}); }, Ansi("ab  ")},
      {"trimt", [](W& w) { return w.Call("trimt", {w.Str("  ab  ")}); }, Ansi("  ab")},
      {"trimright", [](W& w) { return w.Call("trimright", {w.Str("  ab  ")}); }, Ansi("  ab")},
      {"trim another character",
       [](W& w) {
         // The second argument replaces the blank as the character to strip, here from both ends.
         return w.Call("trim", {w.Str("xxabxx"), w.Str("x")});
       },
       Ansi("ab")},
      {"trim without arguments is refused", [](W& w) { return w.Call("trim", {}); }, Error(kTypeMismatch)},
      {"substring from 3 for 2",
       [](W& w) {
         // Positions count from 1, so 3 for 2 takes the third and fourth characters.
         return w.Call("substring", {w.Str("abcdef"), w.I32(3), w.I32(2)});
       },
       Ansi("cd")},
      {"substring from 0",
       [](W& w) {
         // Start 0 lies before the first character and gives an empty string; it is not treated as
         // 1.
         return w.Call("substring", {w.Str("abcdef"), w.I32(0), w.I32(2)});
       },
       Ansi("")},
      {"substring from the last",
       [](W& w) {
         // Five characters are asked for but one is left, so the length is cut to what remains.
         return w.Call("substring", {w.Str("abcdef"), w.I32(6), w.I32(5)});
       },
       Ansi("f")},
      {"substring from past the end",
       [](W& w) {
         return w.Call("substring", {w.Str("abcdef"), w.I32(7)});
       },
       Ansi("")},
      {"substring from far past the end within the width",
       [](W& w) {
         // 15 fits the width of S but lies beyond the five characters of "Hello", so the start has
         // to be checked against the text and not the field's size.
         return w.Call("substring", {w.Field("S"), w.I32(15)});
       },
       Ansi("")},
      {"substring without a length",
       [](W& w) {
         return w.Call("substring", {w.Field("S"), w.I32(2)});
       },
       Ansi("ello")},
      {"substring with a float start",
       [](W& w) {
         // The start is truncated to 2; rounding it to 3 would give "ll".
         return w.Call("substring", {w.Field("S"), w.F64(2.9), w.I32(2)});
       },
       Ansi("el")},
      {"substring with a negative length",
       [](W& w) {
         // The result is empty but not blank, and RunCases tells the two apart.
         return w.Call("substring", {w.Field("S"), w.I32(1), w.I32(-1)});
       },
       Ansi("")},
      {"a blank length gives blank",
       [](W& w) {
         // Text and start are constants, so the blank can come from the length alone.
         return w.Call("substring", {w.Str("abcdef"), w.I32(1), w.Field("I32")});
       },
       Blank(kFldZString), [](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetIndicator(r, "I32", 1); }},
      {"substring of a number is refused",
       [](W& w) {
         return w.Call("substring", {w.Field("I32"), w.I32(1)});
       },
       Error(kTypeMismatch)},
      {"substring with a string start is refused",
       [](W& w) {
         // A string of digits is not converted to a number for the start.
         return w.Call("substring", {w.Field("S"), w.Str("1")});
       },
       Error(kTypeMismatch)},
      {"an unknown function is refused", [](W& w) { return w.Call("reverse", {w.Field("S")}); }, Error(kTypeMismatch)},
      {"ANSI strings in a list",
       [](W& w) {
         // The match is the second element, so the search has to go past the first.
         return w.In(w.Field("S"), w.List({w.Str("Hi"), w.Str("Hello")}));
       },
       Truth(true)},
      {"ANSI strings in an array constant",
       [](W& w) { return w.In(w.Field("S"), w.Array(kFldZString, 0, 2, "Hi\0Hello\0", 9)); }, Truth(true)},
      {"an ANSI array whose strings are not terminated",
       [](W& w) { return w.In(w.Field("S"), w.Array(kFldZString, 0, 2, "Hi\0Hello", 8)); }, Error(kInvalidParameter)},
  };
  RunCases(table, cases);
}

// Mixing the encodings converts the ANSI side, and the results here stay UTF-16 except in the
// assignment row. The partial-length row needs both sides cut: "Wid" against "Wid" satisfies
// greater-or-equal, while "Wide" or "Wid" against the full "Wider" would not. The assignment row
// compiles as a default, with the value on the left and the target field on the right; its text is
// cut to ten characters and comes out as ANSI in code page 1251.
TEST(ExpressionStrings, Utf16) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"equal", [](W& w) { return w.Binary(kOpEqual, w.Field("W"), w.WideStr(u"Wide")); }, Truth(true)},
      {"with an ANSI constant (converted)", [](W& w) { return w.Binary(kOpEqual, w.Field("W"), w.Str("Wide")); },
       Truth(true)},
      {"ANSI field with UTF-16 field", [](W& w) { return w.Binary(kOpLess, w.Field("S"), w.Field("W")); }, Truth(true)},
      {"partial length on both sides",
       [](W& w) { return w.Compare(kOpGreaterOrEqual, w.Field("W"), w.WideStr(u"Wider"), false, 3); }, Truth(true)},
      {"case flag", [](W& w) { return w.Compare(kOpEqual, w.Field("W"), w.WideStr(u"WIDE"), true, 0); }, Truth(true)},
      {"concatenation", [](W& w) { return w.Binary(kOpAdd, w.Field("W"), w.Str("!")); }, Wide(u"Wide!")},
      {"like", [](W& w) { return w.Binary(kOpLike, w.Field("W"), w.Str("W%e")); }, Truth(true)},
      {"like with a field pattern", [](W& w) { return w.Binary(kOpLike, w.WideStr(u"Wider"), w.Field("W")); },
       Truth(false)},
      {"upper", [](W& w) { return w.Call("upper", {w.Field("W")}); }, Wide(u"WIDE")},
      {"lower of Cyrillic", [](W& w) { return w.Call("lower", {w.WideStr(u"ЖУК")}); }, Wide(u"жук")},
      {"trim", [](W& w) { return w.Call("trim", {w.WideStr(u"  a  ")}); }, Wide(u"a")},
      {"trim another character given in ANSI",
       [](W& w) {
         return w.Call("trimt", {w.WideStr(u"a--"), w.Str("-")});
       },
       Wide(u"a")},
      {"substring",
       [](W& w) {
         // Start and length count characters, not bytes: the second and third of "Wide" are "id".
         return w.Call("substring", {w.Field("W"), w.I32(2), w.I32(2)});
       },
       Wide(u"id")},
      {"substring from past the end",
       [](W& w) {
         return w.Call("substring", {w.Field("W"), w.I32(5)});
       },
       Wide(u"")},
      {"in a list",
       [](W& w) {
         return w.In(w.Field("W"), w.List({w.Str("x"), w.WideStr(u"Wide")}));
       },
       Truth(true)},
      {"UTF-16 text cut to a narrow field",
       [](W& w) { return w.Binary(kOpAssign, w.WideStr(u"Привет мир, привет"), w.Field("FIXED")); },
       Ansi(nls::Utf16ToAnsi(u"Привет мир", 1251)), nullptr, Kind::kDefault},
  };
  RunCases(table, cases);
}

// With the UTF-8 code page, upper maps whole characters.
TEST(ExpressionStrings, UpperInUtf8) {
  // The code page belongs to the rig, so this test builds its own instead of using StandardTable.
  RecordRig rig({{"S", kFldZString, 40}}, 0, nls::kCodePageUtf8);
  std::vector<uint8_t> record = rig.Blank();
  rig.SetText(record, "S", "straße привет");
  BlockWriter w;
  const Outcome upper = RunBlock(rig, w.Tree(w.Call("upper", {w.Field("S")})), record);
  ASSERT_EQ(upper.code, 0u);
  // ß stays as it is because it has no single-character uppercase here, while the two-byte
  // Cyrillic letters are mapped.
  EXPECT_EQ(TextOf(upper), "STRAßE ПРИВЕТ");
  BlockWriter v;
  // Counting characters, ß is the fifth and п the eighth, so four characters are taken, which are
  // six bytes in UTF-8. Counting bytes would cut п off.
  const Outcome sub = RunBlock(rig, v.Tree(v.Call("substring", {v.Field("S"), v.I32(5), v.I32(4)})), record);
  ASSERT_EQ(sub.code, 0u);
  EXPECT_EQ(TextOf(sub), "ße п");
}

}  // namespace
}  // namespace tabulon::engine::testing
