// The standard library as scripts see it: programs using TStringList,
// TComponent and the functions, each checked by the globals it leaves, and
// the run-time errors of bad indexes, bad texts and bad object references.
#include "platform/script/fs_script.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::fs {
namespace {

// One program and what it must leave behind. The error table below leaves variable empty and puts
// the expected message in expected.
struct ScriptCase {
  const char* program;  // the main block's statements
  const char* variable;
  const char* expected;  // the global's text after the run
};

TEST(LibraryScripts, ProgramsToGlobals) {
  // Each program ends in r. Copy('Hello', 2, 3) gives ell and Copy('Hello', 4, 10) is clipped to
  // lo, together elllo; Length('abc') and Pos('l', 'Hello') are 3 each, so their sum is 6.
  // Fractions are written and read with a decimal comma.
  const ScriptCase cases[] = {
      {"L := TStringList.Create; L.Add('a'); L.Add('b=2'); r := L.Count", "r", "2"},
      {"L := TStringList.Create; L.Add('a'); L.Add('b=2'); r := L[1] + L.Strings[0]", "r", "b=2a"},
      {"L := TStringList.Create; L.Add('b=2'); r := L.Values['B']", "r", "2"},
      {"L := TStringList.Create; L.Values['k'] := 'v'; L.Strings[0] := L.Strings[0] + 'w'; r := L.Text", "r",
       "k=vw\r\n"},
      {"L := TStringList.Create; L.Add('x'); L.Add('y'); r := L.IndexOf('Y')", "r", "1"},
      {"L := TStringList.Create; L.Add('x'); L.Add('y'); L.Delete(0); r := L[0]", "r", "y"},
      {"L := TStringList.Create; L.Text := 'p' + #13#10 + 'q'; L.Clear; r := L.Count", "r", "0"},
      {"L := TStringList.Create; r := L.ClassName; L.Free", "r", "TStringList"},
      {"C := TComponent.Create(nil); D := TComponent.Create(C); D.Name := 'Kid'; "
       "r := C.Components[0].Name + IntToStr(C.ComponentCount)",
       "r", "Kid1"},
      {"C := TComponent.Create(nil); D := TComponent.Create(C); r := D.Owner = C", "r", "True"},
      {"r := IntToStr(5) + 'x'", "r", "5x"},
      {"r := StrToInt('12') * 2", "r", "24"},
      {"r := FloatToStr(5 / 2)", "r", "2,5"},
      {"r := StrToFloat('2,5') * 2", "r", "5"},
      {"r := Length('abc') + Pos('l', 'Hello')", "r", "6"},
      {"r := Copy('Hello', 2, 3) + Copy('Hello', 4, 10)", "r", "elllo"},
      {"r := UpperCase('abc') + Trim('  x  ')", "r", "ABCx"},
      {"r := nil = nil", "r", "True"},
      {"try r := StrToInt('x') except r := 'caught' end", "r", "caught"},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.program);
    // A new script for each case, so no global or error carries over to the next.
    TfsScript script(nullptr);
    // The variables are declared without a type, so the same four names can hold lists,
    // components, numbers or texts.
    script.Lines().SetText(QStringLiteral("var L, C, D, r;\nbegin\n%1\nend.").arg(QString::fromUtf8(c.program)));
    EXPECT_TRUE(script.Run()) << script.ErrorMsg().toStdString() << " at " << script.ErrorPos().toStdString();
    // Results are compared as text, so a count of 2 matches the string 2.
    EXPECT_EQ(script.GetVariable(QString::fromUtf8(c.variable)).AsString(), QString::fromUtf8(c.expected));
  }
}

TEST(LibraryScripts, RunTimeErrorsNameWhatFailed) {
  // Here L is declared as TStringList. A number that names no object and a list already freed fail
  // with the same message, as neither handle leads to an object; an object of the wrong class is
  // named in the message.
  const ScriptCase cases[] = {
      {"L := TStringList.Create; r := L[5]", "", "List index out of bounds (5)"},
      {"r := StrToInt('x')", "", "'x' is not a valid integer value"},
      {"r := StrToFloat('1x')", "", "'1x' is not a valid floating point value"},
      {"L := 12345; L.Add('x')", "", "Invalid object reference: TStringList expected"},
      {"L := TStringList.Create; C := TComponent.Create(L)", "",
       "Invalid object reference: TComponent expected, the object is a TStringList"},
      {"L := TStringList.Create; L.Free; L.Add('x')", "", "Invalid object reference: TStringList expected"},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.program);
    TfsScript script(nullptr);
    script.Lines().SetText(
        QStringLiteral("var L: TStringList; C, r;\nbegin\n%1\nend.").arg(QString::fromUtf8(c.program)));
    EXPECT_FALSE(script.Run());
    EXPECT_EQ(script.ErrorMsg(), QString::fromUtf8(c.expected));
    // The part of the position before the colon is the line: var is 1, begin is 2, and the tested
    // statements are on 3.
    EXPECT_EQ(script.ErrorPos().section(u':', 0, 0), "3");
  }
}

}  // namespace
}  // namespace tabulon::fs
