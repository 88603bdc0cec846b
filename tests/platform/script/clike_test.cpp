// Compiling and running C-like scripts: a table of programs and the
// globals they leave (a class declared by a module, by-reference and
// default parameters, caught exceptions, units through #include), compile
// and run-time errors with their places, and Evaluate in C syntax.
#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/script/fs_objects.h"
#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

// The native object behind the script class TCounter. The constructor handler allocates it with a
// given start, the object table wraps the pointer in a script value, and the Add and Total
// handlers get back to it through As<Counter>(), so these handlers must agree on this type.
struct Counter {
  int64_t total = 0;
};

// Declares TCounter: Create(Start = 0) (a negative start fails),
// Add(var N; Step = 1) adds Step to the total and hands it back in N, and
// the read-only Total.
class CounterModule : public TfsRTTIModule {
 public:
  // Everything is registered while the module is constructed: the class first, then its members on
  // the returned class variable. A script can therefore name TCounter only if the module exists
  // before the text is compiled, which CScript arranges through its member order.
  explicit CounterModule(TfsScript* script) : TfsRTTIModule(script) {
    TfsClassVariable* cls = script->AddClass(QStringLiteral("TCounter"), QStringLiteral("TObject"));
    // The declaration text gives the script signature, and the handler reads its arguments by
    // position. It reads Params(0) without asking how many arguments were passed, so it relies on
    // the declared default filling an omitted Start.
    cls->AddConstructor(QStringLiteral("constructor Create(Start: Integer = 0)"),
                        [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
                          const int64_t start = caller.Params(0).AsInteger();
                          // The check comes before the allocation, so a refused start leaves no
                          // object behind. The message travels into the script: Create(-1) inside
                          // a try hands "negative start" to the script's catch variable.
                          if (start < 0) throw vcl::Exception(QStringLiteral("negative start"));
                          auto* counter = new Counter{start};
                          // The value carries the class name, by which the script finds Add and
                          // Total, and a life made of the script and a deleter. The deleter gets a
                          // void pointer, so it must cast back to exactly the type allocated
                          // above.
                          return TfsObjectTable::Instance().ValueOf(
                              counter, QStringLiteral("TCounter"),
                              TfsObjectLife{&caller.Script(), [](void* p) { delete static_cast<Counter*>(p); }});
                        });
    // Params(0) is N and Params(1) is Step, in declaration order. With a start of 10, Add(n) makes
    // the total 11 and n 11; Add(n, 5) makes both 16. The script's c.Total * 100 + n is then 1616,
    // which shows the default step, the passed step and the write-back in one number.
    cls->AddMethod(QStringLiteral("procedure Add(var N: Integer; Step: Integer = 1)"),
                   [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
                     Counter* counter = instance->As<Counter>();
                     counter->total += caller.Params(1).AsInteger();
                     // N is var, so the new total goes back through its parameter slot. The value
                     // the caller had in N is not read, only replaced.
                     caller.SetParam(0, TfsValue(counter->total));
                     return TfsValue();
                   });
    // Just a getter is handed over, which is what makes Total read-only for scripts. It reads the
    // counter at each access, so it reflects earlier Add calls.
    cls->AddProperty(QStringLiteral("Total"), QStringLiteral("Integer"),
                     [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&) {
                       return TfsValue(instance->As<Counter>()->total);
                     });
  }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("CounterModule"); }
};

// A C-like script with the counter module and a unit "lib.c".
struct CScript {
  // The body runs after both members are built, so TCounter is already declared. It chooses the
  // syntax and the unit source before a test sets any text, because Compile depends on both.
  CScript() {
    script.SetSyntaxType(QStringLiteral("C++Script"));
    // Answers the script's request for the text of an #include. Names compare without regard to
    // case. An unknown name throws, and the compiler reports that message as its own error at the
    // quoted name: "no unit other.c" at 1:10.
    script.OnGetUnit = [](TfsScript&, const QString& name, QString& text) {
      if (name.compare(QStringLiteral("lib.c"), Qt::CaseInsensitive) != 0)
        throw vcl::Exception(QStringLiteral("no unit ") + name);
      // The unit has a global, a function and a block of its own. The block runs before the
      // including program's, raising Base from 2 to 3, so twice(7) is 21 and twice(7) * 10 + Base
      // is 213. Had the block not run, the result would be 142.
      text = QStringLiteral("int Base = 2;\nint twice(int x) { return Base * x; }\n{ Base = Base + 1; }\n");
    };
  }
  // Must stay declared before the module: members are built in this order and the module's
  // constructor already uses the script. Destruction runs in reverse, so the script also outlives
  // the module.
  TfsScript script{nullptr};
  CounterModule module{&script};
};

// One program and one global to look at afterwards. The name becomes part of the googletest test
// name, so it must be unique in the table and hold only letters, digits and underscores.
struct ProgramCase {
  const char* name;
  const char* text;
  const char* variable;
  const char* expected;  // the variable's value as text
};

class CProgramTest : public ::testing::TestWithParam<ProgramCase> {};

// Takes one program through the whole path: set the text, compile, execute, then read a global
// from outside. Each case gets its own CScript, so no globals or objects carry over.
TEST_P(CProgramTest, LeavesGlobals) {
  const ProgramCase& c = GetParam();
  CScript host;
  host.script.Lines().SetText(QString::fromUtf8(c.text));
  // A fatal assertion, because executing a program that did not compile would only bury the useful
  // message. The compiler's error and its place are printed instead.
  ASSERT_TRUE(host.script.Compile()) << host.script.ErrorMsg().toStdString() << " at "
                                     << host.script.ErrorPos().toStdString();
  host.script.Execute();
  // Execute reports a run-time error through ErrorMsg and does not throw it here, so an empty
  // message is the sign of a clean run.
  ASSERT_EQ(host.script.ErrorMsg(), QString()) << host.script.ErrorPos().toStdString();
  // The value is compared as text whatever its type, so the table has to use the script's own
  // spelling: "2,5" with a decimal comma for a float and "True" for a Boolean.
  EXPECT_EQ(host.script.GetVariable(QString::fromUtf8(c.variable)).AsString(), QString::fromUtf8(c.expected));
}

// Expected values come from following the script by hand. In LoopsBreakContinue the while loop
// adds the odd numbers 1 to 9, giving 25, and leaves with i at 11; the do loop then runs for 11,
// 10 and 9 and adds 3000, giving 3025. In Precedence, 2 * 3 % 4 is 2, plus 1 is 3, shifted is 6; 6
// & 3 is 2, ^ 8 is 10, and 6 | 10 is 14.
const ProgramCase kPrograms[] = {
    {"DeclaredClassVarParameterAndDefault",
     "int n = 0, total;\n"
     "{\n"
     "  TCounter c = TCounter.Create(10);\n"
     "  c.Add(n);\n"
     "  c.Add(n, 5);\n"
     "  total = c.Total * 100 + n;\n"
     "}",
     "total", "1616"},
    {"ScriptReferenceAndDefaultParameters",
     "int r;\n"
     "void bump(int &x, const int step = 5) { x += step; }\n"
     "{ r = 1; bump(r); bump(r, 10); }",
     "r", "16"},
    {"CaughtThrowAndHandlerError",
     "string s;\n"
     "{\n"
     "  try { throw \"bad\"; } catch (e) { s = \"caught \" + e; }\n"
     "  try { TCounter.Create(-1); } catch (e) { s = s + \"; \" + e; }\n"
     "}",
     "s", "caught bad; negative start"},
    {"FinallyInsideCatch",
     "string s;\n"
     "{ try { try { throw \"x\"; } finally { s += \"f\"; } } catch (e) { s += e; } }",
     "s", "fx"},
    {"RethrowInCatch",
     "string s;\n{ try { try { throw \"in\"; } catch (e) { s = e; throw; } } catch (outer) { s += outer; } }", "s",
     "inin"},
    {"TryCatchFinallyTogether",
     "string s;\n"
     "{ try { throw \"x\"; } catch { s += \"c\"; } finally { s += \"f\"; } }",
     "s", "cf"},
    {"IncludeAsksForTheUnit",
     "#include \"lib.c\"\n"
     "int r;\n"
     "{ r = twice(7) * 10 + Base; }",
     "r", "213"},  // the unit's block ran first: Base is 3
    {"SwitchFallsThroughUntilBreak",
     "string s;\n"
     "{\n"
     "  for (int i = 0; i < 5; i++) {\n"
     "    switch (i) {\n"
     "      case 1: s += \"a\";\n"
     "      case 2: case 3: s += \"b\"; break;\n"
     "      default: s += \"z\";\n"
     "    }\n"
     "  }\n"
     "}",
     "s", "zabbbz"},
    {"LoopsBreakContinue",
     "int sum = 0;\n"
     "{\n"
     "  int i = 0;\n"
     "  while (true) { i++; if (i % 2 == 0) continue; if (i > 9) break; sum += i; }\n"
     "  do { sum += 1000; i--; } while (i > 8);\n"
     "  for (;;) { break; }\n"
     "}",
     "sum", "3025"},
    {"Precedence", "int r; { r = 1 + 2 * 3 % 4 << 1 | 6 & 3 ^ 8; }", "r", "14"},
    {"LogicalAndConditional", "string s; { s = 5 > 3 && !(2 == 3) || false ? \"yes\" : \"no\"; }", "s", "yes"},
    {"ShortCircuitSkipsTheRightSide",
     "int calls; bool hit() { calls++; return true; }\n{ bool a = false && hit(); bool b = true || hit(); }", "calls",
     "0"},
    {"DivideGivesAFloat", "string s; { s = 5 / 2; }", "s", "2,5"},
    {"IncrementsAndCompoundAssignment",
     "int i = 5, j;\n{ j = i++ + ++i; i -= 2; i *= 3; i /= 5; j = j * 10 + i; i = --j; j--; }", "j", "121"},
    {"ChainedAssignment", "int a, b; { a = b = 4; a += b; }", "a", "8"},
    {"StringEscapesAndQuotes", "string s; { s = \"a\\tb\\\"c\\\\\" + 'd\\'\\n'; }", "s", "a\tb\"c\\d'\n"},
    {"HexAndFloats", "string s; { s = 0x1F + .5 + 1e1; }", "s", "41,5"},
    {"TypeWordsConvert",
     "int i; double d; string s; bool b; char c; string r;\n"
     "{ i = \"12\"; d = 1; s = 3; b = 1; c = 'q'; r = IntToStr(i) + FloatToStr(d / 4) + s + c; if (b) r += \"T\"; }",
     "r", "120,253qT"},
    {"NamesInAnyCase", "INT Count; VOID Set() { COUNT = 3; } { set(); Count++; }", "count", "4"},
    {"RecursionAndReturn", "int fact(int n) { if (n <= 1) return 1; return n * fact(n - 1); }\nint r; { r = fact(5); }",
     "r", "120"},
    {"ReturnLeavesProcedure", "int r; void p() { r = 1; return; r = 2; } { p(); }", "r", "1"},
    {"GlobalConstants", "const int Max = 3, Min = 1; int r; { r = Max - Min; }", "r", "2"},
    {"StringListObject",
     "int n; string s;\n"
     "{ TStringList l = TStringList.Create(); l.Add(\"x\"); l.Add(\"y\"); n = l.Count; s = l[1]; l.Free(); }",
     "s", "y"},
    {"CommentsAndEmptyStatements", "/* head */ int r; // line\n{ ;; r = /* in */ 7; }", "r", "7"},
    {"NilAndNull", "bool r; { TStringList l = null; r = l == nil; }", "r", "True"},
    {"LogicalNotOfIntegers",
     "int n = 5; string s; { if (!n) s = \"zero\"; else s = \"set\"; if (!0 && !!n) s += \"!\"; }", "s", "set!"},
    {"NumbersPastTheDoubleRange",
     "bool r; { r = 0.5e400 > 1e300 && .5e400 > 1e300 && "
     "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000e-5 > 1e300 && 1e-400 == "
     "0; }",
     "r", "True"},
    {"GlobalInitialValues", "int a = 2, b = a * 3; string s = \"x\";", "b", "6"},
};

// The generator names each test after its row, so a failure shows the row's name and not an index.
INSTANTIATE_TEST_SUITE_P(All, CProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

// One text that must not compile. The message is compared whole, and pos is "line:column", both
// counted from 1.
struct ErrorCase {
  const char* name;
  const char* text;
  const char* message;
  const char* pos;
};

class CCompileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Checks that compiling fails with exactly the given message and place. The checks are non-fatal,
// so a wrong message still shows the place that came with it.
TEST_P(CCompileErrorTest, FailsAtItsPlace) {
  const ErrorCase& c = GetParam();
  CScript host;
  host.script.Lines().SetText(QString::fromUtf8(c.text));
  EXPECT_FALSE(host.script.Compile());
  EXPECT_EQ(host.script.ErrorMsg(), QString::fromUtf8(c.message));
  EXPECT_EQ(host.script.ErrorPos(), QString::fromUtf8(c.pos));
}

// The place is where the offending token starts, not where the previous one ended: the semicolon
// missing after "a = 1" is reported at the brace on the next line, 4:1. Unclosed strings and
// comments are reported at their opening mark. In PlacesCountLineEndsAndCharacters, CR LF counts
// as one line end and the emoji as one character although it takes two UTF-16 units, so '@' is at
// 2:11.
const ErrorCase kCompileErrors[] = {
    {"Undeclared", "{\n  x = 1;\n}", "Undeclared identifier: 'x'", "2:3"},
    {"MissingExpression", "int a;\n{\n  a = ;\n}", "Expression expected", "3:7"},
    {"MissingSemicolon", "int a;\n{\n  a = 1\n}", "';' expected", "4:1"},
    {"UnterminatedString", "{ s = \"abc\n}", "Unterminated string", "1:7"},
    {"UnterminatedComment", "int a; /* open", "Unterminated comment", "1:8"},
    {"AssignToLiteral", "{ 5 = 3; }", "Left side cannot be assigned to", "1:5"},
    {"IncrementLiteral", "{ 5++; }", "Left side cannot be assigned to", "1:4"},
    {"BreakOutsideLoop", "{ break; }", "Break outside a loop", "1:3"},
    {"ReturnValueInProcedure", "void p() { return 1; }", "Exit value outside a function", "1:12"},
    {"MalformedHex", "{ int x = 0x; }", "Invalid number", "1:11"},
    {"HexRunningIntoLetters", "{ int x = 0x1G; }", "Invalid number", "1:11"},
    {"TwoMainBlocks", "{ }\n{ }", "Only one main block is allowed", "2:1"},
    {"DefaultNotLast", "{ switch (1) { default: break; case 1: break; } }",
     "'default' must be the last part of a switch", "1:32"},
    {"TryWithoutHandler", "{ try { } }", "'catch' expected", "1:11"},
    {"IncludeWithoutName", "#include lib", "Unit name expected", "1:10"},
    {"UnknownUnit", "#include \"other.c\"\n{ }", "no unit other.c", "1:10"},
    {"FirstErrorInTextWins", "int a;\n{ a = ; \"open\n}", "Expression expected", "2:7"},
    {"InvalidCharacter", "{ @ }", "Invalid character '@'", "1:3"},
    {"PlacesCountLineEndsAndCharacters", "int s;\r\n{ s = \"\xF0\x9F\x98\x80\" @ }\r{", "Invalid character '@'",
     "2:11"},
    {"ReservedAsName", "int while;", "Identifier expected", "1:5"},
    {"AssignToLocalConstant", "{ const int k = 1; k = 2; }", "Cannot assign to 'k'", "1:20"},
    {"AssignToConstParameter", "void p(const int k) { k++; }", "Cannot assign to 'k'", "1:23"},
    {"ConstNeedsValue", "{ const int k; }", "'=' expected", "1:14"},
};

// The prefix "All" may be used again because the full test name also contains the fixture's name.
INSTANTIATE_TEST_SUITE_P(All, CCompileErrorTest, ::testing::ValuesIn(kCompileErrors),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// Hostile nesting fails to compile instead of exhausting the native stack:
// parentheses, blocks, statements, prefix operators and chains of binary
// operators, assignments, conditionals and members.
TEST(CScriptTest, DeepNestingFailsToCompile) {
  // Each text repeats one construct thousands of times, so that each recursive path of the parser
  // meets the limit by itself. They all end with a brace still open and could not compile anyway,
  // which is why the check on the message below matters more than the failure.
  const QString texts[] = {
      QStringLiteral("{ x = ") + QString(100000, u'('),
      QString(100000, u'{'),
      QStringLiteral("{ ") + QStringLiteral("if (1) ").repeated(5000),
      QStringLiteral("{ ") + QStringLiteral("while (1) do ").repeated(5000),
      QStringLiteral("{ x = ") + QStringLiteral("!-~").repeated(20000),
      QStringLiteral("{ x = ") + QStringLiteral("++").repeated(50000),
      QStringLiteral("{ x = 1") + QStringLiteral(" + 1").repeated(50000),
      QStringLiteral("{ x") + QStringLiteral(" = x").repeated(50000),
      QStringLiteral("{ x = 1") + QStringLiteral(" ? 1 : 1").repeated(50000),
      QStringLiteral("{ x = y") + QStringLiteral(".y").repeated(50000),
      QStringLiteral("{ x = y") + QStringLiteral("[1]").repeated(50000),
  };
  for (const QString& text : texts) {
    // A fresh host for each text keeps one text's error from being taken for the next one's.
    CScript host;
    host.script.Lines().SetText(text);
    EXPECT_FALSE(host.script.Compile());
    // Only the first 20 characters are printed on failure, enough to tell the constructs apart;
    // the longest text has over 400,000.
    EXPECT_EQ(host.script.ErrorMsg(), QStringLiteral("Nesting too deep")) << text.left(20).toStdString();
  }
}

// Builds its own script, since CScript supplies only a unit that compiles. The syntax name is
// written in lower case here, so this also shows that its letter case does not matter.
TEST(CScriptTest, ErrorInsideUnitNamesIt) {
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("c++script"));
  // Returns the same text for any name. The undeclared y stands in its second line at column 10.
  script.OnGetUnit = [](TfsScript&, const QString&, QString& text) {
    text = QStringLiteral("int f() {\n  return y;\n}");
  };
  script.Lines().SetText(QStringLiteral("#include \"bad.c\"\n{ }"));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Undeclared identifier: 'y'"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("2:10"));
  EXPECT_EQ(script.ErrorUnit(), QStringLiteral("bad.c"));
}

// An uncaught throw ends the program at its statement: r = 1 has run, r = 2 has not. The error is
// left in the script with the place of the throw, and globals can still be read with the values
// they had at that moment.
TEST(CScriptTest, RunTimeErrorsStopWithTheirPlace) {
  CScript host;
  host.script.Lines().SetText(QStringLiteral("int r;\n{\n  r = 1;\n  throw \"boom\";\n  r = 2;\n}"));
  ASSERT_TRUE(host.script.Compile());
  host.script.Execute();
  EXPECT_EQ(host.script.ErrorMsg(), QStringLiteral("boom"));
  EXPECT_EQ(host.script.ErrorPos(), QStringLiteral("4:3"));
  EXPECT_EQ(host.script.GetVariable(QStringLiteral("r")).AsInteger(), 1);
}

// Evaluate works on the state the program left behind, and in the C syntax chosen for the script:
// ==, ?:, 0x numbers, % and both kinds of quotes.
TEST(CScriptTest, EvaluateReadsCExpressions) {
  CScript host;
  host.script.Lines().SetText(QStringLiteral("int n; { n = 20; }"));
  // Set before the run, so the script's own assignment has the last word. The expression below
  // gives 20 * 2 + 1 = 41; with the 3 set here it would give 7.
  host.script.SetVariable(QStringLiteral("n"), TfsValue(int64_t{3}));
  // There is no Compile call before this one; Execute is enough to get the text compiled and run.
  host.script.Execute();
  ASSERT_EQ(host.script.ErrorMsg(), QString());
  EXPECT_EQ(host.script.Evaluate(QStringLiteral("n * 2 + 1")).AsInteger(), 41);
  EXPECT_EQ(host.script.Evaluate(QStringLiteral("n == 20 ? 'y' : \"n\"")).AsString(), QStringLiteral("y"));
  // 0x10 is 16, and 16 % 6 is 4. The closing semicolon is accepted as part of an expression.
  EXPECT_EQ(host.script.Evaluate(QStringLiteral("0x10 % 6;")).AsInteger(), 4);
  EXPECT_FALSE(host.script.EvaluationFailed());
  (void)host.script.Evaluate(QStringLiteral("n +"));
  // An incomplete expression does not throw to the caller; it only raises this flag, which the
  // three good expressions before it left unset.
  EXPECT_TRUE(host.script.EvaluationFailed());
}

// The text has no main block and is never executed: compiling alone makes its functions callable.
// One argument is passed, so b takes its default and the result is 5 + 10 = 15.
TEST(CScriptTest, FunctionsAreCallableFromTheProgram) {
  CScript host;
  host.script.Lines().SetText(QStringLiteral("int add(int a, int b = 10) { return a + b; }"));
  ASSERT_TRUE(host.script.Compile()) << host.script.ErrorMsg().toStdString();
  EXPECT_EQ(host.script.CallFunction(QStringLiteral("add"), TfsValue(int64_t{5})).AsInteger(), 15);
}

}  // namespace
}  // namespace tabulon::fs
