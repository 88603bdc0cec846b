// The four script languages side by side: one program written in each sets
// the same globals and makes the same handler calls (a declared function
// with a default, a var parameter, a library class, a handler's exception
// caught), and an error on line 3 of each lands in ErrorMsg and ErrorPos.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/rtl/exceptions.h"
#include "platform/script/fs_script.h"
#include "platform/scriptjs/js_script_backend.h"

namespace tabulon::fs {
namespace {

// One table drives both tests, which run once for each row. The fixture gives the script engine
// three C++ handlers and picks the row's language; a test then loads a program text, runs it and
// reads back the globals by name and the log of handler calls. The expected results are the same
// for the rows except for n_after_bump.
struct LanguageCase {
  const char* language;
  const char* program;
  // JavaScript has no var parameters: Bump's write-back does not reach n.
  int64_t n_after_bump;
  const char* bad_line_3;  // a program failing on its third line
};

// Adjacent literals join into one program text, so only the \n escapes make lines. In the failing
// programs the call to NoSuch must stay on the third line; the Basic and JScript ones keep an
// empty second line for that.
const LanguageCase kCases[] = {
    {"PascalScript",
     "var n, total, count: Integer; caught: string; list: TStringList;\n"
     "begin\n"
     "  total := Twice(21);\n"
     "  n := 1; Bump(n);\n"
     "  list := TStringList.Create; list.Add('a'); list.Add('b'); count := list.Count; list.Free;\n"
     "  caught := 'no';\n"
     "  try Fail; except caught := 'yes'; end;\n"
     "end.",
     101, "var x: Integer;\nbegin\n  x := NoSuch(1);\nend."},
    {"C++Script",
     "int n, total, count; string caught; TStringList list;\n"
     "{\n"
     "  total = Twice(21);\n"
     "  n = 1; Bump(n);\n"
     "  list = TStringList.Create(); list.Add(\"a\"); list.Add(\"b\"); count = list.Count; list.Free();\n"
     "  caught = \"no\";\n"
     "  try { Fail(); } catch (e) { caught = \"yes\"; }\n"
     "}",
     101, "int x;\n{\n  x = NoSuch(1);\n}"},
    {"BasicScript",
     "Dim n As Integer, total As Integer, count As Integer\n"
     "Dim caught As String\n"
     "Dim list\n"
     "total = Twice(21)\n"
     "n = 1\n"
     "Bump(n)\n"
     "list = TStringList.Create()\n"
     "list.Add(\"a\")\n"
     "list.Add(\"b\")\n"
     "count = list.Count\n"
     "list.Free()\n"
     "caught = \"no\"\n"
     "Try\n"
     "  Fail()\n"
     "Catch e\n"
     "  caught = \"yes\"\n"
     "End Try\n",
     101, "Dim x As Integer\n\nx = NoSuch(1)\n"},
    {"JScript",
     "var total = Twice(21);\n"
     "var n = 1; Bump(n);\n"
     "var list = TStringList.Create(); list.Add('a'); list.Add('b'); var count = list.Count; list.Free();\n"
     "var caught = 'no';\n"
     "try { Fail(); } catch (e) { caught = 'yes'; }\n",
     1, "var x = 0;\n\nx = NoSuch(1);\n"},
};

class ScriptLanguagesTest : public ::testing::TestWithParam<LanguageCase> {
 protected:
  void SetUp() override {
    RegisterJScriptBackend();
    // One lambda serves the three methods and tells them apart by name, which arrives in upper
    // case: Twice is declared, TWICE is compared.
    auto record = [this](const TfsObjectRef* instance, const TfsClassVariable* cls, const QString& name,
                         TfsMethodHelper& caller) -> TfsValue {
      EXPECT_EQ(instance, nullptr);
      EXPECT_EQ(cls, nullptr);
      // Logged before the dispatch, so FAIL is in the list although its branch throws.
      calls << name;
      // The programs pass only 21; the declared default fills Params(1), giving 21 * 2 = 42.
      if (name == QStringLiteral("TWICE")) return TfsValue(caller.Params(0).AsInteger() * caller.Params(1).AsInteger());
      // Writes to the caller's argument slot, so n goes from 1 to 101 in the languages with var
      // parameters.
      if (name == QStringLiteral("BUMP")) caller.SetParam(0, TfsValue(caller.Params(0).AsInteger() + 100));
      if (name == QStringLiteral("FAIL")) throw vcl::Exception(QStringLiteral("handler says no"));
      return {};
    };
    script.AddMethod(QStringLiteral("function Twice(X: Integer; Factor: Integer = 2): Integer"), record);
    script.AddMethod(QStringLiteral("procedure Bump(var N: Integer)"), record);
    script.AddMethod(QStringLiteral("procedure Fail"), record);
    script.SetSyntaxType(QString::fromUtf8(GetParam().language));
  }

  TfsScript script{nullptr};
  QStringList calls;
};

TEST_P(ScriptLanguagesTest, SameGlobalsAndHandlerCalls) {
  script.Lines().SetText(QString::fromUtf8(GetParam().program));
  // A failed run stops the test here, because the globals below are only set by a program that got
  // to its end.
  ASSERT_TRUE(script.Run()) << script.ErrorMsg().toStdString() << " at " << script.ErrorPos().toStdString();
  EXPECT_EQ(script.GetVariable(QStringLiteral("total")).AsInteger(), 42);
  EXPECT_EQ(script.GetVariable(QStringLiteral("n")).AsInteger(), GetParam().n_after_bump);
  EXPECT_EQ(script.GetVariable(QStringLiteral("count")).AsInteger(), 2);
  EXPECT_EQ(script.GetVariable(QStringLiteral("caught")).AsString(), QStringLiteral("yes"));
  // Compares the whole list, so a handler called twice, skipped or out of order fails too.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("TWICE"), QStringLiteral("BUMP"), QStringLiteral("FAIL")}));
}

TEST_P(ScriptLanguagesTest, AnErrorSetsItsMessageAndLine) {
  script.Lines().SetText(QString::fromUtf8(GetParam().bad_line_3));
  EXPECT_FALSE(script.Run());
  EXPECT_FALSE(script.ErrorMsg().isEmpty());
  // The position starts with the line number; the colon in the prefix keeps a line such as 30 from
  // matching.
  EXPECT_TRUE(script.ErrorPos().startsWith(QStringLiteral("3:"))) << script.ErrorPos().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScriptLanguagesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                           QString name = QString::fromUtf8(info.param.language);
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so C++Script becomes CScript. Names must also stay unique
                           // among the rows.
                           name.remove(QLatin1Char('+'));
                           return name.toStdString();
                         });

}  // namespace
}  // namespace tabulon::fs
