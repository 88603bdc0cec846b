// Compiling and running Pascal-like scripts: programs and the globals they
// leave, compile and run-time errors with their places, units through
// OnGetUnit, values set between Compile and Execute, and Evaluate.
#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

// Compiles and runs small Pascal-like texts and checks what they leave behind. Two tables hold
// most of the cases: programs with the final value of one global, and faulty texts with the
// message and position they must report. The other tests cover steps between or around a run, such
// as loading units, setting variables, evaluating expressions and calling routines from C++.
// Compile and Execute are often called apart, because the stage at which something fails or a
// value is set is part of what is checked.
struct ProgramCase {
  const char* name;
  const char* text;
  // Name of the global that is read after the run.
  const char* variable;
  const char* expected;  // the variable's value as text
};

class ScriptProgramTest : public ::testing::TestWithParam<ProgramCase> {};

// Compile and Execute are checked apart, so a failing case shows whether the text was refused or
// broke while running. The value is compared only when no error was left, since a stopped program
// may have set it halfway.
TEST_P(ScriptProgramTest, LeavesGlobals) {
  const ProgramCase& c = GetParam();
  TfsScript script(nullptr);
  script.Lines().SetText(QString::fromUtf8(c.text));
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString() << " at " << script.ErrorPos().toStdString();
  script.Execute();
  ASSERT_EQ(script.ErrorMsg(), QString()) << script.ErrorPos().toStdString();
  // Comparing as text lets numbers, strings and Variants share one table. A fraction is written
  // with a decimal comma: 5 / 2 gives 2,5.
  EXPECT_EQ(script.GetVariable(QString::fromUtf8(c.variable)).AsString(), QString::fromUtf8(c.expected));
}

// Some results need tracing. LoopsBreakContinue adds the odd numbers 1 to 9, which is 25, then the
// while loop leaves i at 6 and repeat runs twice, adding 2000. In TryFinallyOrder, Exit still runs
// the finally part, so P logs 12; the raise then logs 3, 4 in finally and 5 in except.
// OneBasedStrings takes c as 'ac', turns s into 'aXc' and joins them. StringListFromScript joins
// 'z', the value 2 of b, the count 2 and the zero-based index 1. Fact(20) needs 64-bit integers.
const ProgramCase kPrograms[] = {
    {"NumericStringsMultiply", "var r; begin r := '5' * '7'; end.", "r", "35"},
    {"StringsJoin", "var r; begin r := '5' + '7'; end.", "r", "57"},
    {"CommaDecimalString", "var r; begin r := '2,5' * 2; end.", "r", "5"},
    {"DivisionAsText", "var s: string; begin s := 5 / 2; end.", "s", "2,5"},
    {"TypedIntegerConverts", "var i: Integer; begin i := '12'; i := i + 1; end.", "i", "13"},
    {"TypedVariablesStart",
     "var i: Integer; s: string; b: Boolean; r: string; begin r := IntToStr(i) + '|' + s + '|'; if not b then r := r + "
     "'F'; end.",
     "r", "0||F"},
    {"DivModShifts",
     "var r: string; begin r := IntToStr(17 div 5) + ' ' + IntToStr(17 mod 5) + ' ' + IntToStr(1 shl 4) + ' ' + "
     "IntToStr(256 shr 2); end.",
     "r", "3 2 16 64"},
    {"CaseRangesAndElse",
     "var r: string; i: Integer;\n"
     "begin\n"
     "  for i := 1 to 6 do\n"
     "    case i of\n"
     "      1: r := r + 'a';\n"
     "      2..4: r := r + 'b';\n"
     "      5, 9: r := r + 'c';\n"
     "    else r := r + 'z';\n"
     "    end;\n"
     "end.",
     "r", "abbbcz"},
    {"CaseOfStrings", "var r; s: string; begin s := 'two'; case s of 'one': r := 1; 'two': r := 2; end; end.", "r",
     "2"},
    {"LoopsBreakContinue",
     "var i, sum: Integer;\n"
     "begin\n"
     "  for i := 1 to 100 do begin\n"
     "    if i mod 2 = 0 then continue;\n"
     "    if i > 9 then break;\n"
     "    sum := sum + i;\n"
     "  end;\n"
     "  i := 0;\n"
     "  while i < 5 do i := i + 2;\n"
     "  repeat sum := sum + 1000; i := i - 1; until i <= 4;\n"
     "end.",
     "sum", "2025"},
    {"ForDowntoStep", "var r: string; i: Integer; begin for i := 5 downto 1 do r := r + IntToStr(i); end.", "r",
     "54321"},
    {"Recursion",
     "function Fact(n: Integer): Integer;\n"
     "begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;\n"
     "var r; begin r := Fact(20); end.",
     "r", "2432902008176640000"},
    {"FunctionNameAndExitValue",
     "function Sign(x: Integer): Integer;\n"
     "begin\n"
     "  if x < 0 then Exit(-1);\n"
     "  if x = 0 then begin Sign := 0; Exit; end;\n"
     "  Sign := 1;\n"
     "end;\n"
     "var r: string; begin r := IntToStr(Sign(-5)) + IntToStr(Sign(0)) + IntToStr(Sign(7)); end.",
     "r", "-101"},
    {"VarParameters",
     "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
     "var x, y: Integer; r: string;\n"
     "begin x := 1; y := 2; Swap(x, y); r := IntToStr(x) + IntToStr(y); end.",
     "r", "21"},
    {"VarParameterIndexedElement",
     "procedure Up(var c: string); begin c := UpperCase(c); end;\n"
     "var s: string; begin s := 'abc'; Up(s[2]); end.",
     "s", "aBc"},
    {"Defaults",
     "function Add(a: Integer; b: Integer = 10; const c: string = 'x'): string;\n"
     "begin Result := IntToStr(a + b) + c; end;\n"
     "var r: string; begin r := Add(1) + ' ' + Add(1, 2) + ' ' + Add(1, 2, 'y'); end.",
     "r", "11x 3x 3y"},
    {"TryFinallyOrder",
     "var log: string;\n"
     "procedure P;\n"
     "begin\n"
     "  try log := log + '1'; Exit; log := log + 'no'; finally log := log + '2'; end;\n"
     "  log := log + 'no';\n"
     "end;\n"
     "begin\n"
     "  P;\n"
     "  try\n"
     "    try log := log + '3'; raise 'x'; finally log := log + '4'; end;\n"
     "  except log := log + '5'; end;\n"
     "  log := log + '6';\n"
     "end.",
     "log", "123456"},
    {"RaiseCaughtAndReraised",
     "var log: string;\n"
     "begin\n"
     "  try\n"
     "    try raise Exception.Create('inner'); except log := 'caught'; raise; end;\n"
     "  except log := log + '+again'; end;\n"
     "end.",
     "log", "caught+again"},
    {"BreakThroughFinally",
     "var log: string; i: Integer;\n"
     "begin for i := 1 to 3 do try log := log + IntToStr(i); if i = 2 then break; finally log := log + '.'; end; end.",
     "log", "1.2."},
    {"OneBasedStrings", "var s, c: string; begin s := 'abc'; c := s[1] + s[3]; s[2] := 'X'; s := s + c; end.", "s",
     "aXcac"},
    {"ShortCircuitAnd",
     "function Boom: Boolean; begin raise 'evaluated'; end;\n"
     "var r; begin r := 'no'; if (1 > 2) and Boom then r := 'yes'; if (1 < 2) or Boom then r := r + 'ok'; end.",
     "r", "nook"},
    {"NamesInAnyCase", "VAR Total: INTEGER; BEGIN total := 2; TOTAL := Total * 3; END.", "TOTAL", "6"},
    {"ConstantsAndInitialValues", "const K = 4; var r: Integer = 3; begin r := r * K; end.", "r", "12"},
    {"StringListFromScript",
     "var sl: TStringList; r: string;\n"
     "begin\n"
     "  sl := TStringList.Create;\n"
     "  try\n"
     "    sl.Add('a'); sl.Add('b=2'); sl.Strings[0] := 'z';\n"
     "    r := sl[0] + sl.Values['b'] + IntToStr(sl.Count) + IntToStr(sl.IndexOf('b=2'));\n"
     "  finally sl.Free; end;\n"
     "end.",
     "r", "z221"},
};

// The case name becomes the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Programs, ScriptProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

struct ErrorCase {
  const char* name;
  const char* text;
  // Tells the stage of the error: false if Compile must refuse the text, true if it must compile
  // and then fail in Execute.
  bool compiles;
  // Empty when the exact wording does not matter; some message must still be there.
  const char* message;
  // Line and column, both counted from 1.
  const char* pos;
};

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrorTest, FailsAtItsPlace) {
  const ErrorCase& c = GetParam();
  TfsScript script(nullptr);
  script.Lines().SetText(QString::fromUtf8(c.text));
  const bool compiled = script.Compile();
  // Stops the case here if the error came at the wrong stage, as the message and position below
  // would then belong to another failure.
  ASSERT_EQ(compiled, c.compiles) << script.ErrorMsg().toStdString();
  // Skipped after a failed compile, so the checks below read the error fields as Compile left
  // them.
  if (compiled) script.Execute();
  if (*c.message != '\0') {
    EXPECT_EQ(script.ErrorMsg(), QString::fromUtf8(c.message));
  } else {
    EXPECT_FALSE(script.ErrorMsg().isEmpty());
  }
  EXPECT_EQ(script.ErrorPos(), QString::fromUtf8(c.pos));
  // Empty because the error lies in the main text and not in a unit.
  EXPECT_EQ(script.ErrorUnit(), QString());
  // A failed run must also clear the running state.
  EXPECT_FALSE(script.IsRunning());
}

// The position is that of the token at fault, not of the statement. For 'a' * 2 and 1 div 0 it is
// the operator, at columns 12 and 10; for s[3] it is the bracket, at column 9. StackOverflow
// reports 1:20, the call inside R, and not the first call in the main program. A constant or const
// parameter is refused at compile time, even when a for loop would assign it.
const ErrorCase kErrors[] = {
    {"TextTimesNumber", "var r;\nbegin\n  r := 'a' * 2;\nend.", true, "", "3:12"},
    {"Undeclared", "begin\n  x := 1;\nend.", false, "Undeclared identifier: 'x'", "2:3"},
    {"UndeclaredAtThreeFive", "var a;\nbegin\n  a := b;\nend.", false, "", "3:8"},
    {"AssignToConstant", "const K = 1;\nbegin\n  K := 2;\nend.", false, "Cannot assign to 'K'", "3:3"},
    {"AssignToLocalConstant", "procedure P;\nconst K = 1;\nbegin\n  K := 2;\nend;\nbegin P end.", false,
     "Cannot assign to 'K'", "4:3"},
    {"AssignToConstParameter", "procedure P(const a: Integer);\nbegin\n  for a := 1 to 2 do ;\nend;\nbegin P(1) end.",
     false, "Cannot assign to 'a'", "3:7"},
    {"TooManyParameters", "procedure P(a); begin end;\nbegin\n  P(1, 2);\nend.", false,
     "Too many actual parameters: 'P'", "3:3"},
    {"RaiseUncaught", "begin\n  raise 'stop here';\nend.", true, "stop here", "2:3"},
    {"StringIndexOutOfRange", "var s: string;\nbegin\n  s := 'ab';\n  s := s[3];\nend.", true,
     "String index out of range: 3", "4:9"},
    {"DivisionByZeroIsCatchableOnlyInside", "var r;\nbegin\n  r := 1 div 0;\nend.", true, "", "3:10"},
    {"StackOverflow", "procedure R; begin R; end;\nbegin\n  R;\nend.", true, "Stack overflow", "1:20"},
    {"BreakOutsideALoop", "var r;\nbegin\n  break;\n  r := 1;\nend.", false, "Break outside a loop", "3:3"},
    {"ContinueInARoutineCalledFromALoop",
     "procedure P;\nbegin\n  continue;\nend;\nvar i;\nbegin\n  for i := 1 to 2 do P;\nend.", false,
     "Continue outside a loop", "3:3"},
};

INSTANTIATE_TEST_SUITE_P(Errors, ScriptErrorTest, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ScriptCompileTest, ThreeFiveAndLanguages) {
  TfsScript script(nullptr);
  // Indented by four spaces, so b stands at column 10, two further than in the table case with the
  // same fault.
  script.Lines().SetText(QStringLiteral("var a;\nbegin\n    a := b;\nend."));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Undeclared identifier: 'b'"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:10"));
  script.Lines().SetText(QStringLiteral("var a;\nbegin\n    a := ;\nend."));
  EXPECT_FALSE(script.Compile());
  EXPECT_FALSE(script.ErrorMsg().isEmpty());
  // With the expression missing, the error is placed at the semicolon, the token found where a
  // value was expected.
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:10"));
  script.Lines().SetText(QStringLiteral("var a;\nbegin\n    q := 1;\nend."));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:5"));

  script.Lines().SetText(QStringLiteral("begin end."));
  // The language name is accepted in lower case.
  script.SetSyntaxType(QStringLiteral("pascalscript"));
  EXPECT_TRUE(script.Compile());
  // Setting an unknown language raises nothing by itself; the following Compile reports it.
  script.SetSyntaxType(QStringLiteral("Cobol"));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Unknown script language 'Cobol'"));
  // No language at all has its own message, and Run returns false because the compile step fails.
  script.SetSyntaxType(QString());
  EXPECT_FALSE(script.Run());
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("No script language given"));
}

TEST(ScriptCompileTest, CompileDoesNotRun) {
  TfsScript script(nullptr);
  int calls = 0;
  script.AddMethod(QStringLiteral("procedure Touch"),
                   [&](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                     ++calls;
                     return TfsValue();
                   });
  script.Lines().SetText(QStringLiteral("var x: Integer = 7; begin Touch; x := 1; end."));
  ASSERT_TRUE(script.Compile());
  EXPECT_EQ(calls, 0);
  // The initial value is already in place after Compile, before any statement has run: x is 7
  // although the body would set it to 1.
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsInteger(), 7);
  script.Execute();
  EXPECT_EQ(calls, 1);
}

TEST(ScriptUnitTest, UnitsLoadOnceAndRunFirst) {
  TfsScript script(nullptr);
  // Records each request for a unit, so the test can tell how often and in what order they were
  // loaded.
  QStringList asked;
  // The handler delivers a unit by writing its source into text.
  script.OnGetUnit = [&](TfsScript&, const QString& name, QString& text) {
    asked << name;
    // Compared without case, so a second request spelled LIB.PAS would get the same source and be
    // noticed only through the log.
    if (name.compare(QStringLiteral("lib.pas"), Qt::CaseInsensitive) == 0) {
      text = QStringLiteral(
          "uses 'base.pas';\nfunction Twice(x: Integer): Integer; begin Result := Base * x; end;\n"
          "begin Log := Log + 'lib;'; end.");
    } else {
      text = QStringLiteral("var Log: string; Base: Integer;\nbegin Base := 2; Log := Log + 'base;'; end.");
    }
  };
  // The same unit is named twice in different case and must be loaded once. The main text uses Log
  // without naming base.pas, so names of a unit used by lib.pas are visible here too.
  script.Lines().SetText(
      QStringLiteral("uses 'lib.pas', 'LIB.PAS';\nvar r;\nbegin r := Twice(21); Log := Log + 'main'; end."));
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
  // Units are fetched during Compile: lib.pas first, then base.pas, which it uses.
  EXPECT_EQ(asked, QStringList({QStringLiteral("lib.pas"), QStringLiteral("base.pas")}));
  script.Execute();
  EXPECT_EQ(script.ErrorMsg(), QString());
  EXPECT_EQ(script.GetVariable(QStringLiteral("r")).AsInteger(), 42);
  // The bodies run in the reverse of that order, the deepest unit first. Base is therefore 2
  // before the main body runs, and Twice(21) gives 42.
  EXPECT_EQ(script.GetVariable(QStringLiteral("Log")).AsString(), QStringLiteral("base;lib;main"));
}

TEST(ScriptUnitTest, ErrorsNameTheirUnit) {
  TfsScript script(nullptr);
  script.OnGetUnit = [](TfsScript&, const QString& name, QString& text) {
    if (name == QStringLiteral("bad.pas")) {
      text = QStringLiteral("procedure P;\nbegin\n  y := 1;\nend;\nbegin end.");
    } else if (name == QStringLiteral("run.pas")) {
      text = QStringLiteral("procedure Fail;\nbegin\n  raise 'in unit';\nend;\nbegin end.");
    } else {
      // An exception from the handler becomes a compile error that carries its text.
      throw vcl::Exception(QStringLiteral("Модуль ") + name + QStringLiteral(" не найден скриптом!"));
    }
  };
  script.Lines().SetText(QStringLiteral("uses 'bad.pas';\nbegin end."));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Undeclared identifier: 'y'"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:3"));
  // The position 3:3 counts within the unit's own source, so it means little without this name.
  EXPECT_EQ(script.ErrorUnit(), QStringLiteral("bad.pas"));

  script.Lines().SetText(QStringLiteral("\n  uses 'missing.pas';\nbegin end."));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Модуль missing.pas не найден скриптом!"));
  // The error is placed at the quoted name in the uses clause, which starts at column 8 of the
  // second line.
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("2:8"));
  // The fault is in the main text, and the unit name left by the previous compile must be gone.
  EXPECT_EQ(script.ErrorUnit(), QString());

  script.Lines().SetText(QStringLiteral("uses 'run.pas';\nbegin\n  Fail;\nend."));
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
  script.Execute();
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("in unit"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:3"));
  // Only the unit name tells the two places apart here: the call of Fail in the main text also
  // stands at 3:3.
  EXPECT_EQ(script.ErrorUnit(), QStringLiteral("run.pas"));

  // With no OnGetUnit set, a uses clause is a compile error with the script's own message.
  TfsScript no_handler(nullptr);
  no_handler.Lines().SetText(QStringLiteral("uses 'x.pas';\nbegin end."));
  EXPECT_FALSE(no_handler.Compile());
  EXPECT_EQ(no_handler.ErrorMsg(), QStringLiteral("Unit not found: 'x.pas'"));
}

TEST(ScriptVariableTest, ValuesSetBeforeExecuteAndEndValues) {
  TfsScript script(nullptr);
  script.Lines().SetText(QStringLiteral("var x: Integer; y; begin x := x + 1; y := Extra * 2; end."));
  // Added before Compile because the text uses Extra without declaring it.
  script.AddVariable(QStringLiteral("Extra"), QStringLiteral("Variant"), TfsValue(5));
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
  // Set after Compile, which creates the program's x. Execute does not reset it to its starting
  // value, so the run computes 41 + 1 = 42.
  script.SetVariable(QStringLiteral("x"), TfsValue(41));
  script.SetVariable(QStringLiteral("Extra"), TfsValue(50));
  script.Execute();
  ASSERT_EQ(script.ErrorMsg(), QString());
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsInteger(), 42);
  EXPECT_EQ(script.GetVariable(QStringLiteral("y")).AsInteger(), 100);

  // Evaluate sees the globals as the run left them, so x is 42 here.
  EXPECT_EQ(script.Evaluate(QStringLiteral("x+1")).AsInteger(), 43);
  EXPECT_FALSE(script.EvaluationFailed());
  // A failed evaluation does not throw: it returns the error text as its value, and
  // EvaluationFailed is what tells that from a real string result.
  const TfsValue bad = script.Evaluate(QStringLiteral("x +* 1"));
  EXPECT_TRUE(script.EvaluationFailed());
  EXPECT_FALSE(bad.AsString().isEmpty());
  EXPECT_EQ(script.Evaluate(QStringLiteral("nothing + 1")).AsString(),
            QStringLiteral("Undeclared identifier: 'nothing'"));
  EXPECT_TRUE(script.EvaluationFailed());
  // This expression has valid syntax and fails when it is computed; it is reported in the same
  // way.
  EXPECT_EQ(script.Evaluate(QStringLiteral("'a' * 2")).IsString(), true);
  EXPECT_TRUE(script.EvaluationFailed());
  EXPECT_EQ(script.Evaluate(QStringLiteral("Extra")).AsInteger(), 50);
  // The flag describes the latest call only, so a good evaluation clears it after the failures
  // above.
  EXPECT_FALSE(script.EvaluationFailed());

  // A variable added again with another type replaces the program's; the
  // next run uses the new one.
  script.AddVariable(QStringLiteral("x"), QStringLiteral("String"), TfsValue(QStringLiteral("9")));
  script.Execute();
  EXPECT_EQ(script.ErrorMsg(), QString());
  // The new x holds the text 9, and adding the number 1 to it counts instead of joining: 10, not
  // 91.
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsInteger(), 10);
}

TEST(ScriptVariableTest, EvaluateWithoutProgramAndMainProg) {
  TfsScript script(nullptr);
  script.Execute();  // an empty text is an empty program
  EXPECT_EQ(script.ErrorMsg(), QString());
  // Expressions can be evaluated although the program is empty.
  EXPECT_EQ(script.Evaluate(QStringLiteral("2*3")).AsInteger(), 6);
  EXPECT_EQ(script.Evaluate(QStringLiteral("UpperCase('ab') + IntToStr(Length('xyz'))")).AsString(),
            QStringLiteral("AB3"));

  script.Lines().SetText(QStringLiteral("var x: Integer = 1; begin x := 2; end."));
  // The main body is skipped but declarations still take effect, so x keeps its initial 1.
  // Switched on again, the body sets it to 2.
  script.SetMainProg(false);
  script.Execute();
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsInteger(), 1);
  script.SetMainProg(true);
  script.Execute();
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsInteger(), 2);
}

TEST(ScriptVariableTest, CallFunctionWritesVarParametersBack) {
  TfsScript script(nullptr);
  script.Lines().SetText(
      QStringLiteral("function Inc2(var a: Integer; b: Integer): Integer; begin a := a + b; Result := a * 10; end;\n"
                     "procedure One(var s: string); begin s := s + '!'; end;\nbegin end."));
  ASSERT_TRUE(script.Compile());
  // One array carries the arguments in order, and the call writes var parameters back into the
  // same array.
  TfsValue params = TfsValue::MakeArray({TfsValue(1), TfsValue(2)});
  // The name is found in any case. Inc2 turns a into 1 + 2 = 3 and returns 3 * 10 = 30; b is no
  // var parameter and stays 2.
  EXPECT_EQ(script.CallFunction1(QStringLiteral("inc2"), params).AsInteger(), 30);
  EXPECT_EQ(params.Elements()[0].AsInteger(), 3);
  EXPECT_EQ(params.Elements()[1].AsInteger(), 2);
  // A value that is not an array stands for the only argument and is itself updated by a var
  // parameter.
  TfsValue one(QStringLiteral("hi"));
  (void)script.CallFunction1(QStringLiteral("One"), one);
  EXPECT_EQ(one.AsString(), QStringLiteral("hi!"));
  // Built-in functions can be called this way as well as routines of the script.
  EXPECT_EQ(script.CallFunction(QStringLiteral("IntToStr"), TfsValue(12)).AsString(), QStringLiteral("12"));
  // An unknown name does not throw: the result is empty and the reason is in ErrorMsg.
  EXPECT_EQ(script.CallFunction(QStringLiteral("Missing"), TfsValue()).IsEmpty(), true);
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Undeclared identifier: 'Missing'"));
}

TEST(ScriptCharsetTest, NonAsciiNamesNeedExtendedCharset) {
  TfsScript script(nullptr);
  script.Lines().SetText(QStringLiteral("var Итог: Integer; begin Итог := 5; end."));
  EXPECT_FALSE(script.Compile());
  // The same text compiles once the option is on, without being set again.
  script.SetExtendedCharset(true);
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
  script.Execute();
  // Looked up in lower case though declared with a capital, so names ignore case for Cyrillic
  // letters too.
  EXPECT_EQ(script.GetVariable(QStringLiteral("итог")).AsInteger(), 5);
}

}  // namespace
}  // namespace tabulon::fs
