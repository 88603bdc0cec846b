// Compiling and running Basic-like scripts: programs and the globals they
// leave (routines, ByRef and Optional parameters, loops, Select Case,
// Try/Catch, a class declared by a module), units through OnGetUnit,
// Evaluate, and compile and run-time errors with their places.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

#include "platform/script/fs_objects.h"
#include "platform/script/fs_script.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::fs {
namespace {

// Builds a script engine set to Basic, compiles and runs source text, and compares global
// variables or the reported error with expected text. NewBasicScript also gives the engine a
// native class, so scripts exercise constructors, var parameters and properties implemented in
// C++. Most cases are rows in two tables, one for programs that must succeed and one for errors
// with their places; separate tests cover imported units, Evaluate, and very deep nesting. The
// string names the syntax passed to SetSyntaxType.
const QString kBasic = QStringLiteral("BasicScript");

// A counter the test module declares as the class TCounter.
struct Counter {
  int64_t value = 0;
};

// Declares TCounter to the script that is passed in. Each member is a declaration in script syntax
// paired with a lambda that does the work; the engine hands the lambda the object and the
// arguments, and the lambda converts them to and from the native Counter.
class CounterModule : public TfsRTTIModule {
 public:
  explicit CounterModule(TfsScript* script) : TfsRTTIModule(script) {
    TfsClassVariable* counter = script->AddClass(QStringLiteral("TCounter"), QStringLiteral("TObject"));
    // The default belongs to the declaration: a call without arguments still finds 10 in
    // Params(0), so the lambda needs no case for it.
    counter->AddConstructor(QStringLiteral("constructor Create(Start: Integer = 10)"),
                            [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
                              // The raw pointer is handed on at once to the object table together
                              // with the script and a deleter. The table sees just a void pointer,
                              // so the deleter has to cast back to Counter for the right delete.
                              auto* object = new Counter{caller.Params(0).AsInteger()};
                              return TfsObjectTable::Instance().ValueOf(
                                  object, QStringLiteral("TCounter"),
                                  TfsObjectLife{&caller.Script(), [](void* p) { delete static_cast<Counter*>(p); }});
                            });
    counter->AddMethod(
        QStringLiteral("procedure Take(var N: Integer)"),
        [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
          auto* self = instance->As<Counter>();
          self->value += caller.Params(0).AsInteger();
          // Writes through the var parameter: after Take(n) the script's own n is 0. The value has
          // to be read before this line, since the argument is overwritten.
          caller.SetParam(0, TfsValue(int64_t{0}));
          return TfsValue();
        });
    // The first lambda reads and the second writes, so a script can use Value on both sides of an
    // assignment.
    counter->AddProperty(
        QStringLiteral("Value"), QStringLiteral("Integer"),
        [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&) {
          return TfsValue(instance->As<Counter>()->value);
        },
        [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&, const TfsValue& value) {
          instance->As<Counter>()->value = value.AsInteger();
        });
  }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("CounterModule"); }
};

// The module is registered just while AddRTTI runs, which creates the modules for this script.
// Removing it right after keeps TCounter out of scripts made elsewhere in the same process, while
// this script keeps the class. The caller owns the script.
std::unique_ptr<TfsScript> NewBasicScript() {
  RegisterRTTIModule(QStringLiteral("CounterModule"),
                     [](TfsScript* script) { return std::make_unique<CounterModule>(script); });
  auto script = std::make_unique<TfsScript>(nullptr);
  script->AddRTTI();
  UnregisterRTTIModule(QStringLiteral("CounterModule"));
  script->SetSyntaxType(kBasic);
  return script;
}

// One row of the success table: the program text, the global to look at afterwards, and what it
// must hold.
struct ProgramCase {
  const char* name;
  const char* text;
  const char* variable;
  const char* expected;  // the variable's value as text
};

class BasicProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(BasicProgramTest, LeavesGlobals) {
  const ProgramCase& c = GetParam();
  const auto script = NewBasicScript();
  script->Lines().SetText(QString::fromUtf8(c.text));
  // A fatal check, so a program that failed to compile is not executed; the message and place go
  // into the test output.
  ASSERT_TRUE(script->Compile()) << script->ErrorMsg().toStdString() << " at " << script->ErrorPos().toStdString();
  script->Execute();
  // Execute does not return the outcome; a run-time error shows up as a non-empty message. It is
  // checked first because a program that broke off may leave a half-built result.
  ASSERT_EQ(script->ErrorMsg(), QString()) << script->ErrorPos().toStdString();
  // Comparing as text lets one table serve numbers, strings and Booleans, the last as "True" or
  // "False".
  EXPECT_EQ(script->GetVariable(QString::fromUtf8(c.variable)).AsString(), QString::fromUtf8(c.expected));
}

// Most programs append to r as they go, so its text records the path taken. In ForStepsAndExitFor
// the last loop adds one "!" for i = 1 and leaves at i = 2, since Exit For inside Select Case ends
// the loop around it. In DeclaredClassAndStringList, Take(n) empties n; the second counter starts
// at 1, gains 2 and then k = 7, giving 10. In SubsAndFunctions, n goes from 1 to 6 by the default
// and to 16 by the explicit argument.
const ProgramCase kPrograms[] = {
    {"TypedDimsAndJoin",
     "Dim i As Integer = \"12\", s As String, b As Boolean\n"
     "DIM r\n"
     "i = i + 1\n"
     "r = i & \"|\" & s & \"|\" & b & \"|\" & &H1F & \"|\" & \"say \"\"hi\"\"\"",
     "r", "13||False|31|say \"hi\""},
    {"SharedTypeInDim", "Dim a, b As Integer\nDim r\nr = a + b & \"\"", "r", "0"},
    {"Precedence",
     "Dim r\n"
     "r = 1 + 2 * 3 & \",\" & 17 \\ 5 & \",\" & 17 Mod 5 & \",\" & 5 / 2 & \",\" & (Not 1 = 2) & \",\" & _\n"
     "    (True Or False And False) & \",\" & (6 Xor 3) & \",\" & -2 * -3",
     "r", "7,3,2,2,5,True,True,5,6"},
    {"CommentsAndSeparators",
     "Dim r ' the result\n"
     "REM a whole line\n"
     "r = 1 : r = r + 1 ' two statements\n"
     "rem r = 100\n",
     "r", "2"},
    {"IfElseIfAndOneLine",
     "Dim r As String, i As Integer\n"
     "For i = 1 To 4\n"
     "  If i = 1 Then\n"
     "    r = r & \"a\"\n"
     "  ElseIf i = 2 Then\n"
     "    r = r & \"b\"\n"
     "  Else\n"
     "    If i = 3 Then r = r & \"c\" : r = r & \"C\" Else r = r & \"d\"\n"
     "  End If\n"
     "Next i",
     "r", "abcCd"},
    {"SelectCase",
     "Dim r As String, i As Integer\n"
     "For i = 1 To 6\n"
     "  Select Case i\n"
     "    Case 1\n"
     "      r = r & \"a\"\n"
     "    Case 2 To 4\n"
     "      r = r & \"b\"\n"
     "    Case 5, 9\n"
     "      r = r & \"c\"\n"
     "    Case Else\n"
     "      r = r & \"z\"\n"
     "  End Select\n"
     "Next",
     "r", "abbbcz"},
    {"ForStepsAndExitFor",
     "Dim r As String, i As Integer, s As Integer = -2\n"
     "For i = 10 To 1 Step -3 : r = r & i & \" \" : Next\n"
     "For i = 5 To 1 Step s\n"
     "  r = r & i\n"
     "Next i\n"
     "For i = 1 To 100\n"
     "  If i > 3 Then Exit For\n"
     "  Select Case i\n"
     "    Case 2 : Exit For\n"
     "  End Select\n"
     "  r = r & \"!\"\n"
     "Next",
     "r", "10 7 4 1 531!"},
    {"WhileAndDoLoops",
     "Dim i, r As String\n"
     "i = 0\n"
     "While i < 3 : i = i + 1 : r = r & \"w\" : Wend\n"
     "Do While i > 1 : i = i - 1 : r = r & \"d\" : Loop\n"
     "Do : i = i + 1 : r = r & \"u\" : Loop Until i = 3\n"
     "Do\n  i = i - 1 : r = r & \"l\"\nLoop While i > 1\n"
     "Do Until i = 3 : i = i + 1 : r = r & \"n\" : Loop\n"
     "Do\n  i = i + 1\n  If i > 5 Then Exit Do\nLoop\n"
     "r = r & i",
     "r", "wwwdduullnn6"},
    {"SubsAndFunctions",
     "Dim r As String\n"
     "Sub Bump(ByRef n, Optional ByVal by As Integer = 5)\n"
     "  n = n + by\n"
     "End Sub\n"
     "Function Twice(x As Integer) As Integer\n"
     "  Twice = x * 2\n"
     "End Function\n"
     "Function Sign(x) As Integer\n"
     "  If x < 0 Then Return -1\n"
     "  If x = 0 Then\n"
     "    Sign = 0\n"
     "    Exit Function\n"
     "  End If\n"
     "  Return 1\n"
     "End Function\n"
     "Sub Early(ByRef s)\n"
     "  s = s & \"e\"\n"
     "  Exit Sub\n"
     "  s = s & \"never\"\n"
     "End Sub\n"
     "Dim n As Integer = 1\n"
     "Bump(n) : Bump(n, 10)\n"
     "Early(r)\n"
     "r = r & n & \",\" & Twice(21) & \",\" & Sign(-5) & Sign(0) & Sign(7)",
     "r", "e16,42,-101"},
    {"RoutineLocals",
     "Function Sum(n)\n"
     "  Dim i, total As Integer\n"
     "  Const Start = 100\n"
     "  total = Start\n"
     "  For i = 1 To n : total = total + i : Next\n"
     "  Sum = total\n"
     "End Function\n"
     "Dim r\nr = Sum(4)",
     "r", "110"},
    {"TryCatchFinally",
     "Dim r As String\n"
     "Sub Fail(t)\n"
     "  Throw \"bad \" & t\n"
     "End Sub\n"
     "Try\n"
     "  Fail(1)\n"
     "  r = \"not here\"\n"
     "Catch e\n"
     "  r = r & \"[\" & e & \"]\"\n"
     "Finally\n"
     "  r = r & \"f\"\n"
     "End Try\n"
     "Try\n"
     "  r = r & 1 \\ 0\n"
     "Catch\n"
     "  r = r & \"z\"\n"
     "End Try\n"
     "Try\n"
     "  Throw Exception.Create(\"obj\")\n"
     "Catch ex As Exception\n"
     "  r = r & ex\n"
     "End Try",
     "r", "[bad 1]fzobj"},
    {"DeclaredClassAndStringList",
     "Dim c As TCounter, n As Integer = 5, r\n"
     "c = TCounter.Create()\n"
     "c.Take(n)\n"
     "Set c = TCounter.create(1)\n"
     "c.value = c.Value + 2\n"
     "Dim k As Integer = 7\n"
     "c.Take(k)\n"
     "Dim sl\n"
     "sl = TStringList.Create()\n"
     "sl.Add(\"x\") : sl.Add(\"y\")\n"
     "r = c.Value & \",\" & n & \",\" & sl.Count & \",\" & (sl = Nothing)",
     "r", "10,0,2,False"},
    {"BasicTypeNames",
     "Dim sl As Object, a As Long = \"5\", f As Single = 2.5, z As Long, h As Short, r\n"
     "sl = TStringList.Create()\n"
     "sl.Add(\"x\")\n"
     "r = sl.Count & \",\" & a & \",\" & f * 2 & \",\" & z & h",
     "r", "1,5,5,00"},
    {"NumbersPastTheDoubleRange",
     "Dim r\nr = (0.5e400 > 1E300) & (.5e400 > 1E300) & "
     "(1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000e-5 > 1E300) & (1e-400 = "
     "0)",
     "r", "TrueTrueTrueTrue"},
    {"NothingAndNull",
     "Dim o, r\n"
     "o = Nothing\n"
     "r = (o = Nothing) & \",\" & (Null = Null)",
     "r", "True,True"},
};

// Uses the row's name as the test name. GoogleTest requires such names to be unique and made of
// letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Programs, BasicProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BasicUnitTest, ImportsAskOnGetUnitOnce) {
  const auto script = NewBasicScript();
  QStringList asked;
  // Has to be set before Compile, because units are fetched while compiling; the list of names is
  // checked before Execute for that reason.
  script->OnGetUnit = [&](TfsScript&, const QString& name, QString& text) {
    asked << name;
    if (name == QStringLiteral("lib.vb")) {
      text = QStringLiteral(
          "Imports \"base.vb\"\n"
          "Function Twice(x As Integer) As Integer\n  Twice = Base * x\nEnd Function\n"
          "Log = Log & \"lib;\"\n");
    } else {
      // Answers every other name with the base unit, so an unexpected request would not fail here
      // but would appear in the list of names asked for.
      text = QStringLiteral("Dim Log As String, Base As Integer\nBase = 2 : Log = Log & \"base;\"\n");
    }
  };
  // Names the same unit twice in different letters. The second must count as already imported: one
  // request for it, and "lib;" once in the log.
  script->Lines().SetText(
      QStringLiteral("imports \"lib.vb\", \"LIB.VB\"\nDim r\nr = Twice(21) : Log = Log & \"main\""));
  ASSERT_TRUE(script->Compile()) << script->ErrorMsg().toStdString();
  EXPECT_EQ(asked, QStringList({QStringLiteral("lib.vb"), QStringLiteral("base.vb")}));
  script->Execute();
  EXPECT_EQ(script->ErrorMsg(), QString());
  // Twice comes from lib.vb and Base, which is 2, from the unit that lib.vb imports in turn: 2 *
  // 21.
  EXPECT_EQ(script->GetVariable(QStringLiteral("r")).AsInteger(), 42);
  // The statements of an imported unit run before those of the unit that imports it, so base comes
  // first and the main text last. Log itself is declared in base.vb and shared by all three.
  EXPECT_EQ(script->GetVariable(QStringLiteral("Log")).AsString(), QStringLiteral("base;lib;main"));
}

TEST(BasicEvaluateTest, ReadsBasicExpressionsAgainstEndValues) {
  const auto script = NewBasicScript();
  // Leaves a at 40, not at its initial 4, so the expressions below show which of the two values
  // Evaluate sees.
  script->Lines().SetText(QStringLiteral("Dim a As Integer = 4, s As String\ns = \"x\" : a = a * 10\n"));
  ASSERT_TRUE(script->Run()) << script->ErrorMsg().toStdString();
  // Mod binds tighter than &, so 40 Mod 7 gives 5 before it is joined to "x"; the comparison in
  // brackets adds "False".
  EXPECT_EQ(script->Evaluate(QStringLiteral("s & a Mod 7 & (a <> 40)")).AsString(), QStringLiteral("x5False"));
  EXPECT_FALSE(script->EvaluationFailed());
  (void)script->Evaluate(QStringLiteral("a +"));
  // An expression that breaks off returns no usable value, so the flag is what tells failure from
  // a result; the successful call before it left the flag clear.
  EXPECT_TRUE(script->EvaluationFailed());
}

// One row of the error table. Lines and columns in the expected place both count from 1.
struct ErrorCase {
  const char* name;
  const char* text;
  const char* message;
  const char* pos;  // "line:column"
};

class BasicErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Compile errors stop Compile; run-time errors land in the error fields
// after Execute. Either way with the place.
TEST_P(BasicErrorTest, ReportsMessageAndPlace) {
  const ErrorCase& c = GetParam();
  const auto script = NewBasicScript();
  script->Lines().SetText(QString::fromUtf8(c.text));
  // Running is skipped after a failed compile. Both stages report through the same two fields, so
  // the checks below need not know which one failed; a program that wrongly succeeds leaves the
  // message empty and fails them.
  if (script->Compile()) script->Execute();
  EXPECT_EQ(script->ErrorMsg(), QString::fromUtf8(c.message));
  EXPECT_EQ(script->ErrorPos(), QString::fromUtf8(c.pos));
}

const ErrorCase kErrors[] = {
    {"MissingOperand", "Dim x\nx = \n", "Expression expected", "2:5"},
    {"UnclosedIf", "Dim x\nIf x Then\n  x = 1\n", "'End If' expected at end of text", "4:1"},
    {"WrongEnd", "Function F()\n  Return 1\nEnd Sub", "'End Function' expected", "3:5"},
    {"NextOfAnotherVariable", "Dim i, j\nFor i = 1 To 3\nNext j", "'i' expected", "3:6"},
    {"UnterminatedString", "Dim s\ns = \"abc\ns = 1", "Unterminated string", "2:5"},
    {"TwoExpressions", "Dim a\na = 1 2", "End of statement expected", "2:7"},
    {"NestedRoutine", "Sub P()\n  Sub Q()\n  End Sub\nEnd Sub", "Nested routines are not supported", "2:3"},
    {"ExitOfNothing", "Exit If", "'Sub' expected", "1:6"},
    {"TryAlone", "Try\n  x = 1\nEnd Try", "'Catch' expected", "3:1"},
    {"PlacesCountLineEndsAndCharacters", "Dim s\r\n\rs = \"\xF0\x9F\x98\x80\" # 1", "Invalid character '#'", "3:9"},
    {"InvalidCharacter", "Dim a\na = 1 # 2", "Invalid character '#'", "2:7"},
    {"UndeclaredName", "Dim a\na = b + 1", "Undeclared identifier: 'b'", "2:5"},
    {"ElseWithoutIf", "Dim a\nElse", "Statement expected", "2:1"},
    {"OptionalNeedsDefault", "Sub P(Optional a)\nEnd Sub", "'=' expected", "1:17"},
    {"ContinuedLineCounts", "Dim a\na = 1 + _\n  2 +\n", "Expression expected", "3:6"},
    {"ForHeadRunsIntoBody", "Dim i, x\nFor i = 1 To 3 x = 1 : Next", "End of statement expected", "2:16"},
    {"WhileHeadRunsIntoBody", "Dim x\nWhile x x = 1 : Wend", "End of statement expected", "2:9"},
    {"DoHeadRunsIntoBody", "Dim x\nDo While x x = 1 : Loop", "End of statement expected", "2:12"},
    {"BareDoRunsIntoBody", "Dim x\nDo x = 1 : Loop Until x", "End of statement expected", "2:4"},
    {"RunTimeThrow", "Sub Fail()\n  Throw \"bad\"\nEnd Sub\nFail()", "bad", "2:3"},
    {"RunTimeDivision", "Dim a\n\na = 1 \\ 0", "Division by zero", "3:7"},
};

INSTANTIATE_TEST_SUITE_P(Errors, BasicErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// With the extended charset a letter of any script right after a number
// makes it malformed, as an ASCII letter does.
TEST(BasicErrorTest, ExtendedLetterAfterANumber) {
  // The second text ends a hexadecimal number with the letter, so both ways of reading numbers are
  // covered.
  for (const char* text : {"Dim Счёт\nСчёт = 5Счёт", "Dim Счёт\nСчёт = &H1Ж"}) {
    const auto script = NewBasicScript();
    // Set before compiling, since the variable's own name is Cyrillic and the first line relies on
    // the extended letters too.
    script->SetExtendedCharset(true);
    script->Lines().SetText(QString::fromUtf8(text));
    EXPECT_FALSE(script->Compile()) << text;
    EXPECT_EQ(script->ErrorMsg(), QStringLiteral("Invalid number")) << text;
    // Column 8 is where the number starts, not where the stray letter stands.
    EXPECT_EQ(script->ErrorPos(), QStringLiteral("2:8")) << text;
  }
}

// Hostile nesting fails to compile instead of exhausting the native stack
// (the sanitizer build's smaller frames budget catches a regression).
TEST(BasicErrorTest, DeepNestingFailsToCompile) {
  // Each text nests by another route: brackets, blocks, and two prefix operators. The last has
  // nothing nested in its spelling, but a long chain of & counts towards the depth as well. The
  // brackets and the If blocks are left unclosed, so the depth limit has to strike before the
  // parser reaches the end and reports what is missing there.
  const QString texts[] = {
      QStringLiteral("x = ") + QString(100000, u'('),
      QStringLiteral("If 1 Then\n").repeated(5000),
      QStringLiteral("x = ") + QStringLiteral("Not ").repeated(50000),
      QStringLiteral("x = ") + QStringLiteral("-").repeated(50000),
      QStringLiteral("x = 1") + QStringLiteral(" & 1").repeated(50000),
  };
  for (const QString& text : texts) {
    // A new script for each text, so the message checked below cannot be left over from the one
    // before.
    const auto script = NewBasicScript();
    script->Lines().SetText(text);
    EXPECT_FALSE(script->Compile());
    // Prints the first 20 characters on failure, enough to tell the texts apart without dumping up
    // to hundreds of thousands.
    EXPECT_EQ(script->ErrorMsg(), QStringLiteral("Nesting too deep")) << text.left(20).toStdString();
  }
}

}  // namespace
}  // namespace tabulon::fs
