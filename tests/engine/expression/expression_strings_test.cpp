// Strings through parse, compile and evaluate: comparisons under the
// locale with the case flag, partial lengths and "FixedChar" fields,
// concatenation, like (constant and field patterns, blobs), the string
// functions, UTF-16 operands and the conversions between the two.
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

Prepare Text(const char* name, std::string text) {
  return [name, text](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetText(r, name, text); };
}

Prepare WideText(const char* name, std::u16string text) {
  return [name, text](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetWide(r, name, text); };
}

Prepare BlankField(const char* name) {
  return [name](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetIndicator(r, name, 1); };
}

std::string Cp1251(std::u16string_view text) { return nls::Utf16ToAnsi(text, 1251); }

constexpr TextOptions kCaseInsensitive{Kind::kFilter, true, 0, nullptr};
constexpr TextOptions kPartial3{Kind::kFilter, false, 3, nullptr};

TEST(ExpressionStrings, AnsiComparisons) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"S = 'Hello'", Truth(true)},
      {"S = 'hello'", Truth(false)},
      {"S = 'HELLO'", Truth(true), nullptr, kCaseInsensitive},
      {"S = 'Help'", Truth(true), nullptr, kPartial3},
      {"FIXED = 'AB'", Truth(true)},  // FixedChar: trailing blanks do not count
      {"FIXED = 'ABC'", Truth(false)},
      {"S = 'AB'", Truth(false), Text("S", "AB  ")},  // other fields keep them
      {"S < 'World'", Truth(true)},
      {"S >= 'Hello'", Truth(true)},
      {"S < 'Banana'", Truth(true), Text("S", "apple")},  // under the locale, not by bytes
      {"S = 'привет'", Truth(true), Text("S", Cp1251(u"привет"))},
      {"S = ''", Blank(kFldBool), BlankField("S")},
      {"S = 'abcdefghijklmnopqrstu'", Truth(true),
       [](const RecordRig& rig, std::vector<uint8_t>& r) {
         rig.Put(r, "S", "abcdefghijklmnopqrstu", 21);  // no terminator in the slot
       }},
      {.text = "not equal with a partial length cuts only the field's side",
       .expected = Truth(true),
       .build =
           [](Tree& t) {
             return t.Compare(kOpNotEqual, t.Field("S"), t.AnsiString("Help"), {false, 3});
           }},
      {.text = "not equal: the field cut to the constant",
       .expected = Truth(false),
       .build =
           [](Tree& t) {
             return t.Compare(kOpNotEqual, t.Field("S"), t.AnsiString("Hel"), {false, 3});
           }},
  };
  RunCases(table, cases);
}

TEST(ExpressionStrings, ConcatenationStaysWithinItsWidth) {
  StandardTable table;
  const std::string twenty(20, 'x');
  const std::vector<Case> cases = {
      {"S + ', world'", Ansi("Hello, world")},
      {"S + S", Ansi(twenty + twenty), Text("S", twenty)},
      {"S + '!'", Blank(kFldZString), BlankField("S")},
  };
  RunCases(table, cases);
  const Outcome o = RunBlock(table.rig, TextBlock(table.rig, "S + ADDR.CITY"), table.record);
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(o.type.width, 42u);  // the sum of the operands' widths
}

TEST(ExpressionStrings, Like) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"S like 'He%'", Truth(true)},
      {"S like 'H_llo'", Truth(true)},
      {"S like '%x%'", Truth(false)},
      {"S not like '%x%'", Truth(true)},
      {"S like 'hE%'", Truth(true), nullptr, kCaseInsensitive},
      {"S like '50\\%'", Truth(true), Text("S", "50%")},
      {"S like '50\\%'", Truth(false), Text("S", "500")},
      {"'Hello' like S", Truth(true), Text("S", "H%o")},  // a pattern from a field
      {"S like W", Truth(true), WideText("W", u"%ll%")},  // ANSI text made UTF-16
      {"MEMO like '%memo%'", Truth(true)},
      {"MEMO like 'memo%'", Truth(false)},
      {"MEMO like '%'", Blank(kFldBool), BlankField("MEMO")},
      {"WMEMO like 'Wide m_mo'", Truth(true)},  // a WideText memo matches as UTF-16
      {"WMEMO like '%MEMO'", Truth(true), nullptr, kCaseInsensitive},
      {"WMEMO like S", Truth(true), Text("S", "%memo")},
      {"I32 like 1", Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

TEST(ExpressionStrings, Functions) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"upper(S)", Ansi("HELLO")},
      {"LoWeR(S)", Ansi("hello")},
      {"upper(S)", Ansi(Cp1251(u"ПРИВЕТ ЁЖ")), Text("S", Cp1251(u"привет ёж"))},
      {"upper(S, S)", Error(kTypeMismatch)},
      {"upper(I32)", Error(kTypeMismatch)},
      {"trim('  ab  ')", Ansi("ab")},
      {"triml('  ab  ')", Ansi("ab  ")},
      {"trimleft('  ab  ')", Ansi("ab  ")},
      {"trimt('  ab  ')", Ansi("  ab")},
      {"trimright('  ab  ')", Ansi("  ab")},
      {"trim('xxabxx', 'x')", Ansi("ab")},
      {"trim()", Error(kTypeMismatch)},
      {"substring('abcdef', 3, 2)", Ansi("cd")},
      {"substring('abcdef', 0, 2)", Ansi("")},
      {"substring('abcdef', 6, 5)", Ansi("f")},
      {"substring('abcdef', 7)", Ansi("")},  // from past the end: empty
      {"substring(S, 15)", Ansi("")},        // within the width, past the text
      {"substring(S, 2)", Ansi("ello")},
      {"substring(S, 2.9, 2)", Ansi("el")},
      {"substring(S, 1, -1)", Ansi("")},
      {"substring('abcdef', 1, I32)", Blank(kFldZString), BlankField("I32")},
      {"substring(I32, 1)", Error(kTypeMismatch)},
      {"substring(S, '1')", Error(kTypeMismatch)},
      {"S in ('Hi', 'Hello')", Truth(true)},
      {"S in ('hello')", Truth(false)},  // in compares with case
      {.text = "strings in an array constant",
       .expected = Truth(true),
       .build =
           [](Tree& t) {
             const std::string items[] = {"Hi", "Hello"};
             return t.In(t.Field("S"), t.AnsiStringArray(items));
           }},
      {.text = "an array whose strings are not all terminated",
       .expected = Error(kInvalidParameter),
       .build =
           [](Tree& t) {
             const uint8_t bytes[] = {'H', 'i', 0, 'H', 'e'};
             return t.In(t.Field("S"), t.ArrayConstant(kFldZString, 3, 2, bytes));
           }},
      {.text = "an unknown function",
       .expected = Error(kTypeMismatch),
       .build =
           [](Tree& t) {
             const Node s = t.Field("S");
             return t.Function("reverse", std::span<const Node>(&s, 1));
           }},
  };
  RunCases(table, cases);
}

TEST(ExpressionStrings, Utf16) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"W = 'Wide'", Truth(true)},
      {"W = S", Truth(true), Text("S", "Wide")},  // the ANSI side made UTF-16
      {"S < W", Truth(true)},
      {.text = "a partial length cuts both sides of every comparison",
       .expected = Truth(true),
       .build =
           [](Tree& t) {
             return t.Compare(kOpGreaterOrEqual, t.Field("W"), t.Utf16String(u"Wider"), {false, 3});
           }},
      {"W = 'WIDE'", Truth(true), nullptr, kCaseInsensitive},
      {"W + '!'", Wide(u"Wide!")},
      {"W + S", Wide(u"WideHello")},
      {"W like 'W%e'", Truth(true)},
      {"'Wider' like W", Truth(false)},
      {"upper(W)", Wide(u"WIDE")},
      {"lower(W)", Wide(u"жук"), WideText("W", u"ЖУК")},
      {"trim(W)", Wide(u"a"), WideText("W", u"  a  ")},
      {"trimt(W, '-')", Wide(u"a"), WideText("W", u"a--")},
      {"substring(W, 2, 2)", Wide(u"id")},
      {"substring(W, 5)", Wide(u"")},
      {"W in ('x', 'Wide')", Truth(true)},
      {"W in ('x', S)", Truth(true), Text("S", "Wide")},
  };
  RunCases(table, cases);
}

// With the UTF-8 code page, upper and substring take whole characters.
TEST(ExpressionStrings, Utf8CodePage) {
  RecordRig rig({{"S", kFldZString, 40}}, 0, nls::kCodePageUtf8);
  std::vector<uint8_t> record = rig.Blank();
  rig.SetText(record, "S", "straße привет");
  const Outcome upper = RunBlock(rig, TextBlock(rig, "upper(S)"), record);
  ASSERT_EQ(upper.code, 0u);
  EXPECT_EQ(TextOf(upper), "STRAßE ПРИВЕТ");
  const Outcome sub = RunBlock(rig, TextBlock(rig, "substring(S, 5, 4)"), record);
  ASSERT_EQ(sub.code, 0u);
  EXPECT_EQ(TextOf(sub), "ße п");
}

// Text cut to a narrow field never splits a character.
TEST(ExpressionStrings, CutsKeepWholeCharacters) {
  RecordRig rig({{"S", kFldZString, 5}, {"W", kFldWideString, 40}}, 0, nls::kCodePageUtf8);
  std::vector<uint8_t> record = rig.Blank();
  rig.SetWide(record, "W", u"жжж");
  const Outcome o = RunBlock(rig, TextBlock(rig, "W", {Kind::kDefault, false, 0, "S"}), record, Kind::kDefault);
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(TextOf(o), "жж");  // 4 of the 5 bytes: the third character would need 6
}

}  // namespace
}  // namespace tabulon::engine::testing
