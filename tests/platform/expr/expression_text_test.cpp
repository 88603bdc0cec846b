// Expression text to blocks: the syntax, literal typing against the
// dataset's fields (numbers, code-page and UTF-16 strings, dates and
// times), the options (case, partial length, kinds), errors with their
// positions, and nesting limits.
#include "platform/expr/expression_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tabulon/engine/type_words.h"
#include "block_dump.h"

namespace tabulon::expr {
namespace {

namespace eb = engine::expr_block;
using testing::DumpTree;
using testing::DumpWithHeader;

// Builds one field descriptor for the tests. The memset leaves members not assigned here at zero.
// A nested field names its parent by that parent's iFieldID, so Street (13) with parent 12 sits
// inside Addr, and parent 0 means a field at the top level.
DSFLDDesc Fld(const char* name, int32_t type, uint16_t id, uint16_t parent = 0) {
  DSFLDDesc f;
  std::memset(&f, 0, sizeof f);
  // Copies at most one byte less than the array holds. strncpy adds no terminator to a name that
  // fills the count, so the zero left by memset in the last byte is what ends such a name.
  std::strncpy(f.szName, name, sizeof f.szName - 1);
  f.iFldType = type;
  f.iFieldID = id;
  f.iFieldIDParent = parent;
  return f;
}

// Built once and shared by the tests. Parent ids give the dotted paths: Lat (15) lies in Geo (14),
// which lies in Addr (12), hence Addr.Geo.Lat. Item lies in an array and is there to be refused.
// The ids also serve as field numbers in the default-value cases, so renumbering changes those
// results. The name with UTF-8 letters is written as two literals because its final e is a hex
// digit and would otherwise join the escape before it.
const std::vector<DSFLDDesc>& Fields() {
  static const std::vector<DSFLDDesc> fields = {
      Fld("Name", engine::kFldZString, 1),
      Fld("Qty", engine::kFldInt32, 2),
      Fld("Small", engine::kFldInt16, 3),
      Fld("Price", engine::kFldFloat, 4),
      Fld("Born", engine::kFldDate, 5),
      Fld("Alarm", engine::kFldTime, 6),
      Fld("Stamp", engine::kFldTimeStamp, 7),
      Fld("Sql", engine::kFldDateTime, 8),
      Fld("SqlOff", engine::kFldDateTimeOffset, 9),
      Fld("Wide", engine::kFldWideString, 10),
      Fld("Flag", engine::kFldBool, 11),
      Fld("Addr", engine::kFldAdt, 12),
      Fld("Street", engine::kFldZString, 13, 12),
      Fld("Geo", engine::kFldAdt, 14, 12),
      Fld("Lat", engine::kFldFloat, 15, 14),
      Fld("My Field", engine::kFldInt32, 16),
      Fld("Gr\xc3\xb6\xc3\x9f"
          "e",
          engine::kFldInt32, 17),
      Fld("Big", engine::kFldInt64, 18),
      Fld("Items", engine::kFldArray, 19),
      Fld("Item", engine::kFldInt32, 20, 19),
  };
  return fields;
}

// Supplies the shared field list, so a test varies only the text and the options.
ParseResult Parse(std::string_view text, const ExpressionTextOptions& options = {}) {
  return ParseExpression(text, options, Fields());
}

// Folds a failed parse into a string with its position and message, so one string comparison
// covers both outcomes and a mismatch shows the error itself. A filter block begins with the tree,
// while the other kinds put message, field number and required flag in front, so they need the
// dump that reads this header first.
std::string Dump(std::string_view text, const ExpressionTextOptions& options = {}) {
  const ParseResult result = Parse(text, options);
  if (!result.ok()) return "error at " + std::to_string(result.error_position) + ": " + result.error;
  return options.kind == eb::kKindFilter ? DumpTree(result.block) : DumpWithHeader(result.block);
}

struct Case {
  const char* text;
  const char* expected;
};

// Uses the non-fatal EXPECT_EQ and prints the source text, so one wrong row neither hides the rows
// after it nor leaves in doubt which row failed.
void ExpectDumps(const std::vector<Case>& cases, const ExpressionTextOptions& options = {}) {
  for (const Case& c : cases) EXPECT_EQ(Dump(c.text, options), c.expected) << c.text;
}

// Pins the binary layout itself, which the dump-based tests would miss if writer and dumper
// changed together.
TEST(ExpressionText, ByteForByte) {
  const ParseResult result = Parse("Qty = 5");
  ASSERT_TRUE(result.ok()) << result.error;
  // Child offsets count from the node area and name or value offsets from the literal pool. The
  // nodes take 12, 12 and 14 bytes, so the children stand at 12 and 24 and the pool begins at 10 +
  // 38 = 48. Within the pool the name with its terminator fills bytes 0 to 3, which puts the
  // constant at 4.
  const std::vector<uint8_t> expected = {
      0,   0,   0,   0, 0,  0, 10, 0, 48, 0,               // header: node area at 10, literal pool at 48
      2,   0,   0,   0, 3,  0, 0,  0, 12, 0, 24, 0,        // equal: left at 12, right at 24
      4,   0,   0,   0, 13, 0, 0,  0, 0,  0, 0,  0,        // field, name at literal 0
      5,   0,   0,   0, 14, 0, 0,  0, 6,  0, 4,  0, 4, 0,  // i32 constant, 4 bytes at literal 4
      'Q', 't', 'y', 0, 5,  0, 0,  0,
  };
  EXPECT_EQ(result.block, expected);

  ExpressionTextOptions constraint;
  constraint.kind = eb::kKindConstraint;
  constraint.field_number = 11;
  constraint.required = true;
  constraint.message = "no";
  // The text says FLAG, but the block must hold Flag: a name is matched without regard to letter
  // case and stored in the dataset's spelling.
  const ParseResult with_header = Parse("FLAG", constraint);
  ASSERT_TRUE(with_header.ok()) << with_header.error;
  // The message bytes follow the header without a terminator, since their length is stored in
  // front. Offsets in the tree block count from the tree's own start, not from the header: one
  // 12-byte node after 10 header bytes puts the literals at 22.
  const std::vector<uint8_t> expected_header = {
      2,   0,   0,   0,   11, 0, 0,  0, 1,  'n', 'o',     // message length, field 11, required, message
      0,   0,   0,   0,   0,  0, 10, 0, 22, 0,            // tree block
      4,   0,   0,   0,   13, 0, 0,  0, 0,  0,   0,   0,  // the field is the root
      'F', 'l', 'a', 'g', 0,
  };
  EXPECT_EQ(with_header.block, expected_header);
}

// The rows fix precedence as well as spelling. A comparison binds tighter than not, not tighter
// than and, and and tighter than or, so "not Qty = 1 and Flag" negates only the comparison. A
// minus before a number is folded into the constant, even through parentheses, while a minus
// before a field becomes a subtraction from 0. Function names keep the letters as typed, unlike
// field names.
TEST(ExpressionText, Syntax) {
  ExpectDumps({
      {"Qty = 5", "eq([Qty], i32:5)"},
      {"qty=5", "eq([Qty], i32:5)"},
      {"Qty <> -5", "ne([Qty], i32:-5)"},
      {"Qty>1", "gt([Qty], i32:1)"},
      {"Qty<1", "lt([Qty], i32:1)"},
      {"Qty >= 1", "ge([Qty], i32:1)"},
      {"Qty <= 1", "le([Qty], i32:1)"},
      {"Name LIKE 'a%'", "like([Name], 'a%')"},
      {"Name not like 'a%'", "not(like([Name], 'a%'))"},
      {"Name = 'it''s'", "eq([Name], 'it's')"},
      {"Name = ''", "eq([Name], '')"},
      {"Name is null", "isblank([Name])"},
      {"Name IS NOT NULL", "isnotblank([Name])"},
      {"not Flag", "not([Flag])"},
      {"NOT not Flag", "not(not([Flag]))"},
      {"Flag = true or Flag = FALSE", "or(eq([Flag], bool:1), eq([Flag], bool:0))"},
      {"Qty > 1 and Qty < 5 or Flag", "or(and(gt([Qty], i32:1), lt([Qty], i32:5)), [Flag])"},
      {"Qty > 1 and (Qty < 5 or Flag)", "and(gt([Qty], i32:1), or(lt([Qty], i32:5), [Flag]))"},
      {"not Qty = 1 and Flag", "and(not(eq([Qty], i32:1)), [Flag])"},
      {"Qty + 2 * 3 - 1", "sub(add([Qty], mul(i32:2, i32:3)), i32:1)"},
      {"(Qty + 2) * 3 / Price", "div(mul(add([Qty], i32:2), i32:3), [Price])"},
      {"-Qty", "sub(i32:0, [Qty])"},
      {"Qty - -(5)", "sub([Qty], i32:-5)"},
      {"Qty in (1, 2, 3)", "in([Qty], (i32:1, i32:2, i32:3))"},
      {"Qty NOT IN (Small)", "not(in([Qty], ([Small])))"},
      {"upper(Name) = 'AB'", "eq(upper([Name]), 'AB')"},
      {"substring(Name, 2, 3)", "substring([Name], i32:2, i32:3)"},
      {"trim(Name, 'x') + lower(Name)", "add(trim([Name], 'x'), lower([Name]))"},
      {"getdate()", "getdate()"},
      {"count(*)", "count(*)()"},
      {"COUNT( * ) + Sum(Qty)", "add(COUNT(*)(), Sum([Qty]))"},
      {"Year(Born) = 2020", "eq(Year([Born]), i32:2020)"},
      {"[My Field] = 1", "eq([My Field], i32:1)"},
      {"[Qty]", "[Qty]"},
      {"Addr.Street = 'x'", "eq([Addr.Street], 'x')"},
      {"addr.geo.LAT > 0", "gt([Addr.Geo.Lat], i32:0)"},
      {"[Addr].[Geo].Lat > 0", "gt([Addr.Geo.Lat], i32:0)"},
      {"GR\xc3\x96\xc3\x9f"
       "E = 1",
       "eq([Gr\xc3\xb6\xc3\x9f"
       "e], i32:1)"},
      {" \t\nQty\r\n=\t1 ", "eq([Qty], i32:1)"},
  });
}

// The literal alone decides its type here, not the field beside it: i32 if it fits, then i64, then
// float. The sign is counted before the size is chosen, so -2147483648 is still an i32 although
// 2147483648 needs an i64. A decimal point or exponent makes a float even for a whole value such
// as 1e3, and leading zeros do not mean octal.
TEST(ExpressionText, Numbers) {
  ExpectDumps({
      {"Big = 2147483647", "eq([Big], i32:2147483647)"},
      {"Big = -2147483648", "eq([Big], i32:-2147483648)"},
      {"Big = 2147483648", "eq([Big], i64:2147483648)"},
      {"Big = -2147483649", "eq([Big], i64:-2147483649)"},
      {"Big = 9223372036854775807", "eq([Big], i64:9223372036854775807)"},
      {"Big = -9223372036854775808", "eq([Big], i64:-9223372036854775808)"},
      {"Big = 9223372036854775808", "eq([Big], f:9.2233720368547758e+18)"},
      {"Big = 123456789012345678901234567890", "eq([Big], f:1.2345678901234568e+29)"},
      {"Price = 2.5", "eq([Price], f:2.5)"},
      {"Price = -.5", "eq([Price], f:-0.5)"},
      {"Price = 1e3", "eq([Price], f:1000)"},
      {"Price = 2.", "eq([Price], f:2)"},
      {"Price = 1.5E-2", "eq([Price], f:0.014999999999999999)"},
      {"Price = 007", "eq([Price], i32:7)"},
  });
}

// The string takes its type from the other operand, on whichever side it stands. Dates count days
// with 0001-01-01 as 1, times count milliseconds, and 13:30 is 13.5 * 3600000 = 48600000. A dt
// value joins both: 737455 days * 86400000 = 63716112000000, and noon adds 43200000. A negative
// offset carries its sign in both parts, so -01:15 gives -1 and -15. The difference of two dates
// is no longer a date, so the 30 compared with it stays an i32.
TEST(ExpressionText, DateAndTimeLiteralsTakeTheFieldsType) {
  ExpectDumps({
      {"Born = '2020-01-31'", "eq([Born], date:737455)"},
      {"'2020-01-31' < Born", "lt(date:737455, [Born])"},
      {"Born in ('0001-01-01', '2000-02-29')", "in([Born], (date:1, date:730179))"},
      {"Alarm < '13:30'", "lt([Alarm], time:48600000)"},
      {"Alarm > '08:00:01.5'", "gt([Alarm], time:28801500)"},
      {"Stamp >= '2020-01-31 12:00:00'", "ge([Stamp], dt:63716155200000)"},
      {"Stamp >= '2020-01-31T12:00'", "ge([Stamp], dt:63716155200000)"},
      {"Stamp = '2020-01-31'", "eq([Stamp], dt:63716112000000)"},
      {"Sql = '2024-02-29 13:00:05.007'", "eq([Sql], ts:2024-2-29 13:0:5.7)"},
      {"SqlOff = '2024-02-29 13:00:05+05:30'", "eq([SqlOff], tso:2024-2-29 13:0:5.0+5:30)"},
      {"SqlOff = '2024-02-29 13:00-01:15'", "eq([SqlOff], tso:2024-2-29 13:0:0.0+-1:-15)"},
      {"getdate() > '2020-01-31'", "gt(getdate(), dt:63716112000000)"},
      {"Born - '2020-01-01' > 30", "gt(sub([Born], date:737425), i32:30)"},
      // Dates move by float days: an integer next to a date is a float.
      {"Born + 30 > '2020-01-01'", "gt(add([Born], f:30), date:737425)"},
      {"Alarm - 1", "sub([Alarm], f:1)"},
      // Strings elsewhere stay strings.
      {"Name = '2020-01-31'", "eq([Name], '2020-01-31')"},
      {"Born like '2020%'", "like([Born], '2020%')"},
      {"upper('2020-01-31')", "upper('2020-01-31')"},
  });
}

// Literals arrive as UTF-8 and are converted to the chosen code page, or to UTF-16 when the
// expression beside them is wide.
TEST(ExpressionText, StringLiteralsInTheCodePageOrUtf16) {
  ExpressionTextOptions options;
  options.code_page = 1252;
  EXPECT_EQ(Dump("Name = '\xc3\xa9'", options), "eq([Name], '\xe9')");
  options.code_page = 1251;
  EXPECT_EQ(Dump("Name = '\xd0\xb6'", options), "eq([Name], '\xe6')");
  // A character the code page lacks becomes a question mark and the parse still succeeds, so such
  // a literal is altered without an error.
  EXPECT_EQ(Dump("Name = '\xc3\xa9'", options), "eq([Name], '?')");  // not in 1251
  // Code page 65001 is UTF-8, so the two bytes of the letter pass through unchanged.
  options.code_page = 65001;
  EXPECT_EQ(Dump("Name = '\xc3\xa9'", options), "eq([Name], '\xc3\xa9')");
  // Being wide spreads through operators and calls: Wide + 'x' is itself wide, so 'xx' on the far
  // side becomes UTF-16 as well, and so does a literal compared with upper(Wide). In a list only
  // the literals are converted, and the field Name stays as it is.
  ExpectDumps({
      {"Wide = '\xc3\xa9'", "eq([Wide], w'\\u00e9')"},
      {"'a' <> Wide", "ne(w'a', [Wide])"},
      {"Wide like 'a%'", "like([Wide], w'a%')"},
      {"Wide in ('a', Name)", "in([Wide], (w'a', [Name]))"},
      {"Wide + 'x' = 'xx'", "eq(add([Wide], w'x'), w'xx')"},
      {"upper(Wide) = 'X'", "eq(upper([Wide]), w'X')"},
  });
}

// Checks which operators carry the options. Ignoring case marks the comparisons and like, even a
// comparison of numbers such as Qty < 1, but leaves in unmarked.
TEST(ExpressionText, CaseInsensitiveAndPartialLengthOptions) {
  ExpressionTextOptions options;
  options.case_insensitive = true;
  ExpectDumps({{"Name = 'a' and Name like 'b%'", "and(eq[ci=1,p=0]([Name], 'a'), like[ci=1,p=0]([Name], 'b%'))"},
               {"Name >= 'a' or Qty < 1", "or(ge[ci=1,p=0]([Name], 'a'), lt[ci=1,p=0]([Qty], i32:1))"},
               {"Name in ('a')", "in([Name], ('a'))"}},
              options);
  // The partial length alone reaches equality only. The <> in the same expression and the like
  // below it come out as plain nodes.
  options.case_insensitive = false;
  options.partial_length = 3;
  ExpectDumps({{"Name = 'abc' or Name <> 'x'", "or(eq[ci=0,p=3]([Name], 'abc'), ne([Name], 'x'))"},
               {"Name like 'a%'", "like([Name], 'a%')"}},
              options);
  // partial_length is still 3 from the step above, so both options now meet in one node. The
  // stored length stays 3 although the literal has just two characters.
  options.case_insensitive = true;
  ExpectDumps({{"Name = 'ab'", "eq[ci=1,p=3]([Name], 'ab')"}}, options);
}

// Covers the two kinds that put a header before the tree. The dump shows it as message, field
// number and required flag.
TEST(ExpressionText, ConstraintsAndDefaults) {
  ExpressionTextOptions constraint;
  constraint.kind = eb::kKindConstraint;
  constraint.field_number = 2;
  constraint.required = true;
  constraint.message = "Qty must be positive";
  EXPECT_EQ(Dump("Qty > 0", constraint), "header('Qty must be positive', 2, 1) gt([Qty], i32:0)");
  // Field number 0 is accepted for a constraint, while a default value with number 0 is refused
  // further down.
  constraint.field_number = 0;
  constraint.required = false;
  // The message is converted to the code page just as literals are: four letters of two UTF-8
  // bytes each become the four bytes expected below.
  constraint.message = "\xd0\xa6\xd0\xb5\xd0\xbd\xd0\xb0";  // in code page 1251
  constraint.code_page = 1251;
  EXPECT_EQ(Dump("Qty > 0 or Name is null", constraint),
            "header('\xd6\xe5\xed\xe0', 0, 0) or(gt([Qty], i32:0), isblank([Name]))");

  ExpressionTextOptions def;
  def.kind = eb::kKindDefault;
  // A default is stored as an assignment to the field with the given number, value first. That
  // field types the literal just as a comparison would: the same kind of quoted text becomes a
  // date for field 5 and UTF-16 for field 10. Field 15 shows that a nested target is written with
  // its full path.
  const struct {
    uint32_t field;
    const char* text;
    const char* expected;
  } defaults[] = {
      {5, "'2020-01-31'", "header('', 5, 0) assign(date:737455, [Born])"},
      {2, "40 + 2", "header('', 2, 0) assign(add(i32:40, i32:2), [Qty])"},
      {15, "1.5", "header('', 15, 0) assign(f:1.5, [Addr.Geo.Lat])"},
      {10, "'x'", "header('', 10, 0) assign(w'x', [Wide])"},
      {7, "getdate()", "header('', 7, 0) assign(getdate(), [Stamp])"},
      {1, "'a''b'", "header('', 1, 0) assign('a'b', [Name])"},
  };
  for (const auto& d : defaults) {
    def.field_number = d.field;
    EXPECT_EQ(Dump(d.text, def), d.expected) << d.text;
  }
  // The target field's type also governs the check, so an impossible day fails with the same
  // message as in a comparison.
  def.field_number = 5;
  EXPECT_EQ(Dump("'2020-02-30'", def), "error at 0: '2020-02-30' is not a date (YYYY-MM-DD)");
  def.field_number = 0;
  EXPECT_EQ(Dump("1", def), "error at 0: a default value needs the number of its field");
  def.field_number = 99;
  EXPECT_EQ(Dump("1", def), "error at 0: no field has number 99");
  def.field_number = 20;  // an array element cannot be named
  EXPECT_EQ(Dump("1", def), "error at 0: no field has number 20");
  // A kind value outside the ones used above must come back as a failed result even though the
  // text itself is valid.
  ExpressionTextOptions odd;
  odd.kind = static_cast<eb::Kind>(7);
  EXPECT_FALSE(Parse("Flag", odd).ok());
}

// A position is an offset from 0 to the start of the offending token. When the text ends too early
// it equals the length, as 5 for "Qty =". An unclosed string or name is reported at its opening
// mark, and an unknown dotted name at its first part, so "Qty = Addr.Nope" gives 6 and not 11. A
// bad date or time points at its quote, also inside a list.
TEST(ExpressionText, ErrorsCarryTheirPosition) {
  const struct {
    const char* text;
    size_t position;
    const char* message;
  } cases[] = {
      {"", 0, "empty expression"},
      {"   ", 3, "empty expression"},
      {"Qty =", 5, "expected a value, found end of expression"},
      {"Qty = 5)", 7, "unexpected ')'"},
      {"Qty = 1 = 2", 8, "unexpected '='"},
      {"Qty 5", 4, "unexpected number 5"},
      {"Nope = 1", 0, "unknown field 'Nope'"},
      {"Qty = Addr.Nope", 6, "unknown field 'Addr.Nope'"},
      {"Name.Street = 'x'", 0, "unknown field 'Name.Street'"},
      {"Items.Item = 1", 0, "unknown field 'Items.Item'"},
      {"Item = 1", 0, "unknown field 'Item'"},
      {"Addr. = 1", 6, "expected a field name after '.', found '='"},
      {"foo(1)", 0, "unknown function 'foo'"},
      {"Qty + sum(*)", 10, "'*' is an argument of count only"},
      {"upper(Name", 10, "expected ',' or ')' in the call, found end of expression"},
      {"Name = 'abc", 7, "unterminated string"},
      {"[My Field = 1", 0, "unterminated name: '[' without ']'"},
      {"[] = 1", 0, "empty name '[]'"},
      {"Qty # 1", 4, "unexpected character '#'"},
      {"12abc", 0, "malformed number"},
      {"Qty = 1.2.3", 6, "malformed number"},
      {"Qty = 1e999", 6, "number 1e999 is out of range"},
      {"and", 0, "expected a value, found 'and'"},
      {"Qty = null", 6, "expected a value, found 'null'"},
      {"Qty in ()", 8, "expected a value, found ')'"},
      {"Qty in 1", 7, "expected '(' after 'in', found number 1"},
      {"Qty in (1 2)", 10, "expected ',' or ')' in the 'in' list, found number 2"},
      {"Qty is 5", 7, "expected 'null', found number 5"},
      {"Qty not 5", 8, "expected 'like' or 'in' after 'not', found number 5"},
      {"(Qty = 1", 8, "expected ')', found end of expression"},
      {"Born = '2020-02-30'", 7, "'2020-02-30' is not a date (YYYY-MM-DD)"},
      {"Born = '2020-01-01 10:00'", 7, "'2020-01-01 10:00' is not a date (YYYY-MM-DD)"},
      {"Alarm in ('10:00', '24:00')", 19, "'24:00' is not a time (HH:MM[:SS[.fff]])"},
      {"Stamp = 'yesterday'", 8, "'yesterday' is not a date-time (YYYY-MM-DD[ HH:MM[:SS[.fff]]])"},
      {"Sql = '2021-02-29'", 6, "'2021-02-29' is not a date-time (YYYY-MM-DD[ HH:MM[:SS[.fff]]])"},
      {"Sql = '2021-01-01+01:00'", 6, "'2021-01-01+01:00' is not a date-time (YYYY-MM-DD[ HH:MM[:SS[.fff]]])"},
      {"Alarm = '10:00:00.1234'", 8, "'10:00:00.1234' is not a time (HH:MM[:SS[.fff]])"},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.text);
    EXPECT_FALSE(result.ok()) << c.text;
    // A failed parse must hand out no partly built block, so a caller cannot pick up a fragment by
    // mistake.
    EXPECT_TRUE(result.block.empty()) << c.text;
    EXPECT_EQ(result.error, c.message) << c.text;
    EXPECT_EQ(result.error_position, c.position) << c.text;
  }
}

// Joins the copies without a separator, so a part that needs a space must bring its own, as "not "
// does. Zero or fewer times gives an empty string.
std::string Repeat(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Tries the depth limit from both sides, for prefix operators, parentheses, chains and calls.
// Searching backwards from position 0 succeeds only when the dump starts with "not(".
TEST(ExpressionText, NestingUpToTheEnginesDepthAndNoFurther) {
  // kMaxDepth nodes from the root to the leaf are accepted, one more is not.
  EXPECT_EQ(Dump(Repeat("not ", eb::kMaxDepth - 1) + "Flag").rfind("not(", 0), 0u);
  // Each "not " takes four characters, so 4 * kMaxDepth is where Flag starts. That leaf is the
  // first node past the limit, and the error points at it.
  EXPECT_EQ(Dump(Repeat("not ", eb::kMaxDepth) + "Flag"),
            "error at " + std::to_string(4 * eb::kMaxDepth) + ": expression nested too deeply");
  // Parentheses add no node but still nest the parser.
  EXPECT_TRUE(Parse(Repeat("(", 200) + "Flag" + Repeat(")", 200)).ok());
  // Left-deep chains are as deep as they are long.
  EXPECT_TRUE(Parse("Qty" + Repeat(" + 1", eb::kMaxDepth - 1)).ok());
  const ParseResult chain = Parse("Qty" + Repeat(" + 1", eb::kMaxDepth));
  EXPECT_EQ(chain.error, "expression nested too deeply");
  // The first plus stands at 4 and each further one four characters later, so number n stands at 4
  // * n. kMaxDepth - 1 additions still fit because the innermost Qty counts as a level too.
  EXPECT_EQ(chain.error_position, 4 * eb::kMaxDepth);  // the last '+'
  // Far past the limit: refused, not a stack overflow.
  for (const std::string& text :
       {Repeat("(", 100000) + "1" + Repeat(")", 100000), Repeat("not ", 100000) + "Flag", Repeat("-", 100000) + "1",
        "upper(" + Repeat("upper(", 100000), "Qty in (" + Repeat("(", 100000)}) {
    // Two of these texts also lack their closing parentheses, yet the depth error is expected for
    // them as well: the limit must stop the descent long before the end of the text is reached.
    const ParseResult result = Parse(text);
    EXPECT_EQ(result.error, "expression nested too deeply") << text.substr(0, 20);
  }
  // A long in list is one level deep.
  std::string list = "Qty in (0";
  // Gives 2000 constants, 0 to 1999. They are siblings under one node, so their number must not
  // count against the depth.
  for (int i = 1; i < 2000; ++i) list += ", " + std::to_string(i);
  EXPECT_TRUE(Parse(list + ")").ok());
}

// The block stores its offsets in two bytes, so its size is bounded. 60000 characters leave room
// for nodes and header and must survive unshortened; 70000 cannot fit and must be an error, not a
// cut or wrapped offset.
TEST(ExpressionText, BlocksOverU16AreRefused) {
  const ParseResult fits = Parse("Name = '" + std::string(60000, 'x') + "'");
  ASSERT_TRUE(fits.ok()) << fits.error;
  EXPECT_EQ(DumpTree(fits.block), "eq([Name], '" + std::string(60000, 'x') + "')");
  const ParseResult over = Parse("Name = '" + std::string(70000, 'x') + "'");
  EXPECT_FALSE(over.ok());
  EXPECT_NE(over.error.find("exceeds the limit of 65535 bytes"), std::string::npos) << over.error;
  EXPECT_TRUE(over.block.empty());
}

// Garbage made of the language's own pieces never crashes and either parses
// into a readable block or says where it stopped.
TEST(ExpressionText, RandomTextNeverCrashes) {
  // Includes pieces that are broken alone: a single quote, an open bracket and a UTF-8 lead byte
  // without its continuation. Pieces are joined with no separator, so they also fuse into new
  // tokens, such as "1" and "1e5" into 11e5.
  const char* pieces[] = {"Qty",    "Name",         "Born", "Addr.", "Geo", "[My Field]", "(",    ")",    ",",
                          "'",      "'2020-01-01'", "''",   "1",     "-",   "+",          "*",    "/",    "=",
                          "<>",     "<=",           "and",  "or",    "not", "is",         "null", "like", "in",
                          "upper(", "count(*)",     "1e5",  ".",     "[",   "]",          " ",    "\xc3", "true"};
  // The fixed seed makes each run try the same texts, so a failure can be repeated. Taking
  // remainders directly keeps that true across standard libraries, whose distributions may differ.
  std::mt19937 random(16);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Gives 0 to 11 pieces, so the empty text occurs too.
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    const ParseResult result = Parse(text);
    if (result.ok()) {
      const std::string dump = DumpTree(result.block);
      // Success alone is not enough: the block is read back, and none of these markers may appear
      // in the dump.
      for (const char* flaw : {"<node", "<short", "<literal", "<op", "<size", "<too"}) {
        EXPECT_EQ(dump.find(flaw), std::string::npos) << text << " gives " << dump;
      }
    } else {
      // Equality is allowed because an expression that breaks off is reported at the end of the
      // text.
      EXPECT_LE(result.error_position, text.size()) << text;
    }
  }
}

}  // namespace
}  // namespace tabulon::expr
