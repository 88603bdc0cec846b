// The "JScript" language over QJSEngine: the script's items as globals in
// any letter case, handler calls, library objects as handles (a freed one is
// an error), errors with their lines, Terminate, units and Evaluate.
#include "platform/scriptjs/js_script_backend.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/rtl/exceptions.h"
#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

// gtest builds a new fixture for each test, so script_ starts without items or text. The class
// tree and the object table are reached through Instance() and outlive the script, so what a test
// puts there stays until it is taken out.
class JScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test in the same process, so registering again has to be harmless. It comes
    // before any Compile, which is when an unknown language is reported.
    RegisterJScriptBackend();
    script_.SetSyntaxType(QStringLiteral("JScript"));
  }
  // Only replaces the text. The next Compile, Run or Execute picks up the change.
  void SetText(const char* text) { script_.Lines().SetText(QString::fromUtf8(text)); }
  // AsInteger rounds Floats and reads numeric text, so this helper checks a number but not its
  // kind; tests that care about the kind ask for Type().
  [[nodiscard]] int64_t Int(const char* name) const { return script_.GetVariable(QString::fromUtf8(name)).AsInteger(); }
  [[nodiscard]] QString Str(const char* name) const { return script_.GetVariable(QString::fromUtf8(name)).AsString(); }

  TfsScript script_{nullptr};
};

TEST_F(JScriptTest, VariablesSetBeforeExecuteAndEndValuesForEvaluate) {
  script_.AddVariable(QStringLiteral("Base"), QStringLiteral("Integer"), TfsValue(1));
  SetText("var doubled = base * 2;\nBASE = base + 1;\nvar half = 2.5;");
  ASSERT_TRUE(script_.Compile()) << script_.ErrorMsg().toStdString();
  // Set after Compile and before Execute, so the run must start from 20: doubled becomes 40 and
  // Base ends as 21. Had the run used the declared 1, they would be 2 and 2.
  script_.SetVariable(QStringLiteral("base"), TfsValue(20));
  script_.Execute();
  ASSERT_EQ(script_.ErrorMsg(), QString());
  EXPECT_EQ(Int("doubled"), 40);
  EXPECT_EQ(Int("Base"), 21);
  EXPECT_EQ(script_.GetVariable(QStringLiteral("half")).Type(), TfsValueType::Float);
  // JavaScript has a single number type, so the kind is chosen from the value: whole 40 comes back
  // as an Integer, 2.5 as a Float.
  EXPECT_EQ(script_.GetVariable(QStringLiteral("doubled")).Type(), TfsValueType::Integer);

  // Evaluate works on the values the run left behind, 40 + 21, again with the item's name in any
  // case.
  const TfsValue sum = script_.Evaluate(QStringLiteral("doubled + bAsE"));
  EXPECT_FALSE(script_.EvaluationFailed());
  EXPECT_EQ(sum.AsInteger(), 61);
  const TfsValue bad = script_.Evaluate(QStringLiteral("nosuch + 1"));
  EXPECT_TRUE(script_.EvaluationFailed());
  // On failure the returned value carries the error text, so a caller has to look at
  // EvaluationFailed before using the result.
  EXPECT_EQ(bad.AsString(), QStringLiteral("nosuch is not defined"));

  SetText("function add(a, b) { return a + b; }");
  script_.Execute();  // a changed text compiles again
  // Arguments travel as one array value with an element for each parameter, and the function is
  // found although the text spells it add.
  EXPECT_EQ(script_.CallFunction(QStringLiteral("ADD"), TfsValue::MakeArray({TfsValue(2), TfsValue(3)})).AsInteger(),
            5);
}

TEST_F(JScriptTest, LibraryClassesAndObjectsInAnyCase) {
  // Members with an index can be called like functions, as strings(1), and the object itself can
  // be indexed, as sl[0]. Both count from 0, so they give "b" and "a".
  SetText(
      "var sl = tstringlist.create();\n"
      "sl.add('a'); sl.ADD('b'); sl.Add('c');\n"
      "var n = sl.count;\n"
      "var second = sl.strings(1);\n"
      "var first = sl[0];\n"
      "sl.free();\n");
  ASSERT_TRUE(script_.Run()) << script_.ErrorMsg().toStdString();
  EXPECT_EQ(Int("n"), 3);
  EXPECT_EQ(Str("second"), QStringLiteral("b"));
  EXPECT_EQ(Str("first"), QStringLiteral("a"));

  // A freed object is an error naming the class, not a crash.
  SetText("var sl = TStringList.Create();\nsl.Free();\n\nsl.Add('x');");
  EXPECT_FALSE(script_.Run());
  EXPECT_EQ(script_.ErrorMsg(), QStringLiteral("Invalid object reference: TStringList expected"))
      << script_.ErrorMsg().toStdString();
  EXPECT_EQ(script_.ErrorPos(), QStringLiteral("4:0"));
}

// A program object declared to the script as TCounter (parent TObject):
// property Value (read and write), read-only Name, method Step(By = 1).
struct Counter {
  int64_t value = 0;
};

TEST_F(JScriptTest, DeclaredClassMembersGoToTheirHandlers) {
  // The class is made known to the shared class tree as well as to the script, with the same
  // parent in both.
  TfsClassTree::Instance().AddClass(QStringLiteral("TCounter"), QStringLiteral("TObject"));
  TfsClassVariable* cls = script_.AddClass(QStringLiteral("TCounter"), QStringLiteral("TObject"));
  // All handlers but the one for Name write here, so the list shows which handler ran, in what
  // order and with what spelling of the name.
  QStringList seen;
  // Turns the instance a handler receives back into the Counter whose address was put into the
  // object table below.
  auto self = [](const TfsObjectRef* instance) -> Counter& { return *instance->As<Counter>(); };
  cls->AddProperty(
      QStringLiteral("Value"), QStringLiteral("Integer"),
      [&](const TfsObjectRef* instance, const TfsClassVariable* owner, const QString& name) {
        seen << QStringLiteral("get ") + name + QLatin1Char(' ') + owner->Name();
        return TfsValue(self(instance).value);
      },
      [&](const TfsObjectRef* instance, const TfsClassVariable*, const QString& name, const TfsValue& value) {
        seen << QStringLiteral("set ") + name;
        self(instance).value = value.AsInteger();
      });
  // Given a getter but no setter, which makes the property read-only; the first failing case below
  // relies on that.
  cls->AddProperty(
      QStringLiteral("Name"), QStringLiteral("string"),
      [](const TfsObjectRef*, const TfsClassVariable*, const QString&) { return TfsValue(QStringLiteral("c")); });
  cls->AddMethod(
      QStringLiteral("function Step(By: Integer = 1): Integer"),
      [&](const TfsObjectRef* instance, const TfsClassVariable*, const QString& name, TfsMethodHelper& caller) {
        seen << name;
        // When the script leaves the argument out, Params(0) already holds the declared default 1,
        // so the handler needs no check of its own.
        self(instance).value += caller.Params(0).AsInteger();
        return TfsValue(self(instance).value);
      });
  Counter counter;
  // ValueOf enters the counter's address in the object table under its class name and gives the
  // script a value standing for it. The counter stays owned by this test.
  script_.AddObject(QStringLiteral("Counter1"),
                    TfsObjectTable::Instance().ValueOf(&counter, QStringLiteral("TCounter")));
  // The value goes from 10 to 11 through the default step, then to 16 through step(5), so r and v
  // are both 16.
  SetText("counter1.value = 10;\ncounter1.STEP();\nvar r = Counter1.step(5);\nvar v = counter1.Value;");
  ASSERT_TRUE(script_.Run()) << script_.ErrorMsg().toStdString();
  EXPECT_EQ(counter.value, 16);
  EXPECT_EQ(Int("r"), 16);
  EXPECT_EQ(Int("v"), 16);
  // Names reach the handlers in upper case however the script wrote them, while owner->Name()
  // keeps its declared spelling.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("set VALUE"), QStringLiteral("STEP"), QStringLiteral("STEP"),
                               QStringLiteral("get VALUE TCounter")}));
  // The object crosses back as its handle.
  EXPECT_EQ(script_.Evaluate(QStringLiteral("counter1")).AsHandle(),
            script_.GetVariable(QStringLiteral("Counter1")).AsHandle());

  struct Case {
    const char* text;
    const char* message;
  };
  // A known member is named in the message as it was declared, 'Name' or 'Step'; an unknown one
  // has no declaration and appears in upper case.
  const Case cases[] = {
      {"counter1.name = 'x';", "Property is read-only: 'Name'"},
      {"counter1.nosuch = 1;", "Undeclared identifier: 'TCounter.NOSUCH'"},
      {"counter1.step(1, 2, 3);", "Too many actual parameters: 'Step'"},
  };
  for (const Case& c : cases) {
    SetText(c.text);
    EXPECT_FALSE(script_.Run());
    EXPECT_EQ(script_.ErrorMsg(), QString::fromUtf8(c.message));
  }
  // The table holds the address of a local variable, so the entry is removed before the variable
  // goes out of scope.
  TfsObjectTable::Instance().Forget(&counter);
}

TEST_F(JScriptTest, HandlersGetUpperCaseNamesDefaultsAndTheirErrorsAreCatchable) {
  QStringList calls;
  script_.AddMethod(
      QStringLiteral("function Twice(A: Integer; B: Integer = 5): Integer"),
      [&](const TfsObjectRef* instance, const TfsClassVariable* cls, const QString& name, TfsMethodHelper& caller) {
        // A method added to the script itself belongs to no object or class, so both pointers must
        // be null.
        calls << name + (instance == nullptr && cls == nullptr ? QStringLiteral(" plain") : QStringLiteral(" bound"));
        // twice(3) takes the default for B and gives 3 * 2 + 5 = 11; TWICE(3, 1) gives 3 * 2 + 1 =
        // 7.
        return TfsValue(caller.Params(0).AsInteger() * 2 + caller.Params(1).AsInteger());
      });
  // The return type is spelled out because a body that only throws would otherwise make the lambda
  // return void. The exception has to cross the engine as a script error with the same message, so
  // that the script's own catch can see it.
  script_.AddMethod(QStringLiteral("procedure Fail(Text: string)"),
                    [](const TfsObjectRef*, const TfsClassVariable*, const QString&,
                       TfsMethodHelper& caller) -> TfsValue { throw vcl::Exception(caller.Params(0).AsString()); });
  SetText(
      "var r1 = twice(3), r2 = TWICE(3, 1);\n"
      "var caught = '';\n"
      "try { fail('boom'); } catch (e) { caught = e.message; }\n"
      "fail('uncaught');");
  EXPECT_FALSE(script_.Run());
  EXPECT_EQ(calls, (QStringList{QStringLiteral("TWICE plain"), QStringLiteral("TWICE plain")}));
  // The run failed on its last line, yet the values set before that can still be read.
  EXPECT_EQ(Int("r1"), 11);
  EXPECT_EQ(Int("r2"), 7);
  EXPECT_EQ(Str("caught"), QStringLiteral("boom"));
  EXPECT_EQ(script_.ErrorMsg(), QStringLiteral("uncaught"));
  EXPECT_EQ(script_.ErrorPos(), QStringLiteral("4:0"));
}

TEST_F(JScriptTest, ErrorsWithTheirLines) {
  struct Case {
    const char* text;
    bool compiles;
    const char* pos;
  };
  // The first text fails while compiling; the other two are valid and fail only when run. Throwing
  // a plain string instead of an Error object must still give a line.
  const Case cases[] = {
      {"var a = 1;\nvar b = 2;\nif (a {\n}", false, "3:0"},
      {"var a = 1;\nnosuch();", true, "2:0"},
      {"var a = 1;\n\nthrow 'plain';", true, "3:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetText(c.text);
    EXPECT_EQ(script_.Compile(), c.compiles);
    // A row that does not compile has its error already from Compile, so only the others are run.
    if (c.compiles) script_.Execute();
    EXPECT_FALSE(script_.ErrorMsg().isEmpty());
    EXPECT_EQ(script_.ErrorPos(), QString::fromUtf8(c.pos));
  }
  // Compiling checks only: nothing of the text runs.
  SetText("var ran = 1;");
  ASSERT_TRUE(script_.Compile());
  // Had Compile run the text, ran would hold 1; Empty shows that it did not.
  EXPECT_TRUE(script_.GetVariable(QStringLiteral("ran")).IsEmpty());
}

TEST_F(JScriptTest, TerminateEndsAnEndlessLoop) {
  TfsScript* script = &script_;
  script_.AddMethod(QStringLiteral("procedure Stop"),
                    [script](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                      // Terminate is called from inside the run it ends, while the engine is still
                      // waiting for this handler to return.
                      script->Terminate();
                      return TfsValue();
                    });
  // The loop has no exit of its own and calls stop just once, when n is 1000, so the request has
  // to hold after the handler returns.
  SetText("var n = 0;\nwhile (true) { n++; if (n == 1000) stop(); }");
  script_.Execute();
  // A requested stop is not an error, so the message stays empty.
  EXPECT_EQ(script_.ErrorMsg(), QString());
  // At least 1000 and not exactly, since the loop may go round again before the engine acts on the
  // stop.
  EXPECT_GE(Int("n"), 1000);
  EXPECT_FALSE(script_.IsRunning());
  SetText("var m = 5;");
  ASSERT_TRUE(script_.Run());  // the next run is not interrupted
  EXPECT_EQ(Int("m"), 5);
}

TEST_F(JScriptTest, AStopInACalledFunctionDoesNotHideLaterErrors) {
  TfsScript* script = &script_;
  script_.AddMethod(QStringLiteral("procedure Stop"),
                    [script](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                      script->Terminate();
                      return TfsValue();
                    });
  SetText("function halt() { while (true) stop(); }\nfunction boom() { throw new Error('boom'); }");
  // This run only defines the two functions; the endless loop starts when halt is called.
  ASSERT_TRUE(script_.Run()) << script_.ErrorMsg().toStdString();
  (void)script_.CallFunction(QStringLiteral("halt"), TfsValue());
  EXPECT_EQ(script_.ErrorMsg(), QString());
  (void)script_.CallFunction(QStringLiteral("boom"), TfsValue());
  // The stop that ended halt must be cleared before the next call; if it still counted, this error
  // could pass for a requested stop and its message would be lost.
  EXPECT_EQ(script_.ErrorMsg(), QStringLiteral("boom"));
}

TEST_F(JScriptTest, ItemsNamedInsideTemplatePartsAreGlobals) {
  script_.AddVariable(QStringLiteral("Base"), QStringLiteral("Integer"), TfsValue(4));
  // Only the parts inside ${ } are code. The leading "base " stays text, BASE + 1 gives 5, and the
  // template nested within a template gives 4 between two literal braces: "base 5 {4}".
  SetText("var s = `base ${BASE + 1} {${`${base}`}}`;");
  ASSERT_TRUE(script_.Run()) << script_.ErrorMsg().toStdString();
  EXPECT_EQ(Str("s"), QStringLiteral("base 5 {4}"));
}

TEST_F(JScriptTest, QuotesInRegularExpressionsDoNotHideLaterItems) {
  script_.AddVariable(QStringLiteral("Base"), QStringLiteral("Integer"), TfsValue(4));
  // Quotes inside a regular expression open no string, and a slash inside [ ] does not end the
  // expression, while the slashes in 6 / 2 / BASE are divisions. Misreading one of them could hide
  // the later BASE and base. The search finds nothing in "ab", so r is -1 + 1 = 0.
  SetText("var q = \"a'b\".replace(/'/g, '');\nvar r = q.search(/[/\"]/) + 1, s = 6 / 2 / BASE;\nvar t = base;");
  ASSERT_TRUE(script_.Run()) << script_.ErrorMsg().toStdString();
  EXPECT_EQ(Str("q"), QStringLiteral("ab"));
  EXPECT_EQ(Int("r"), 0);
  EXPECT_EQ(Int("t"), 4);
}

// Wrappers of freed objects are let go as objects come and go; live ones
// and a freed one the text still holds keep working.
TEST_F(JScriptTest, ManyObjectsMadeAndFreedKeepTheirWrappersRight) {
  // The loop makes and frees 2000 objects between the first and last use of kept and gone. kept
  // must go on reaching its own list, and gone must still report a freed object and not reach one
  // made later.
  SetText(
      "var kept = TStringList.Create(); kept.Add('k');\n"
      "var gone = TStringList.Create(); gone.Free();\n"
      "for (var i = 0; i < 2000; i++) { var x = TStringList.Create(); x.Add('a'); x.Free(); }\n"
      "kept.Add('l');\n"
      "var n = kept.Count;\n"
      "var message = '';\n"
      "try { gone.Add('x'); } catch (e) { message = e.message; }\n");
  ASSERT_TRUE(script_.Run()) << script_.ErrorMsg().toStdString();
  EXPECT_EQ(Int("n"), 2);
  EXPECT_EQ(Str("message"), QStringLiteral("Invalid object reference: TStringList expected"));
  // Both ways of reading kept must lead to the same object, so the handles are compared.
  EXPECT_EQ(script_.Evaluate(QStringLiteral("kept")).AsHandle(),
            script_.GetVariable(QStringLiteral("kept")).AsHandle());
  EXPECT_EQ(script_.Evaluate(QStringLiteral("kept.Strings(1)")).AsString(), QStringLiteral("l"));
}

// A handler clearing its script mid-run: the running engine stays alive
// until the run ends; the cleared items are gone for the rest of the text.
TEST_F(JScriptTest, AHandlerClearingItsScriptMidRunIsSafe) {
  TfsScript* script = &script_;
  script_.AddMethod(QStringLiteral("procedure Wipe"),
                    [script](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                      // Clears the script while its own text is calling this handler, so whatever
                      // is running has to last until the run has unwound.
                      script->Clear();
                      return TfsValue();
                    });
  SetText("var sl = TStringList.Create();\nwipe();\nsl.Add('x');\nwipe();");
  EXPECT_FALSE(script_.Run());
  EXPECT_EQ(script_.ErrorMsg(), QStringLiteral("Undeclared identifier: 'Wipe'"));
  EXPECT_EQ(script_.ErrorPos(), QStringLiteral("4:0"));
  EXPECT_FALSE(script_.IsRunning());
}

TEST_F(JScriptTest, ImportedUnitsComeFromOnGetUnitOnce) {
  QStringList asked;
  script_.OnGetUnit = [&](TfsScript&, const QString& name, QString& text) {
    // Records each request, so the test can see that a unit imported twice is asked for once.
    asked << name;
    if (name == QLatin1String("lib.js"))
      text = QStringLiteral("import \"base.js\";\nfunction twice(x) { return base(x) * 2; }");
    if (name == QLatin1String("base.js")) text = QStringLiteral("function base(x) { return x + 1; }");
    if (name == QLatin1String("bad.js")) text = QStringLiteral("var x = 1;\nfunction (");
  };
  // base.js is imported by lib.js and again by the main text. twice(4) calls base(4), which is 5,
  // and doubles it to 10.
  SetText("import \"lib.js\";\nimport \"base.js\";\nvar r = twice(4);");
  ASSERT_TRUE(script_.Run()) << script_.ErrorMsg().toStdString();
  EXPECT_EQ(Int("r"), 10);
  EXPECT_EQ(asked, (QStringList{QStringLiteral("lib.js"), QStringLiteral("base.js")}));

  SetText("var a = 1;\nimport 'bad.js';");
  EXPECT_FALSE(script_.Compile());
  EXPECT_EQ(script_.ErrorUnit(), QStringLiteral("bad.js"));
  EXPECT_EQ(script_.ErrorPos(), QStringLiteral("2:0"));

  script_.OnGetUnit = nullptr;
  SetText("\nimport \"lib.js\";");
  EXPECT_FALSE(script_.Compile());
  EXPECT_EQ(script_.ErrorMsg(), QStringLiteral("Unit not found: 'lib.js'"));
  EXPECT_EQ(script_.ErrorPos(), QStringLiteral("2:0"));
}

TEST_F(JScriptTest, UnknownAndEmptyLanguagesFailClearly) {
  SetText("var a = 1;");
  // Setting an unknown language raises nothing; the failure appears at the next Compile, with the
  // name as it was given.
  script_.SetSyntaxType(QStringLiteral("NoSuchScript"));
  EXPECT_FALSE(script_.Compile());
  EXPECT_EQ(script_.ErrorMsg(), QStringLiteral("Unknown script language 'NoSuchScript'"));
  script_.SetSyntaxType(QString());
  EXPECT_FALSE(script_.Compile());
  EXPECT_EQ(script_.ErrorMsg(), QStringLiteral("No script language given"));
  script_.SetSyntaxType(QStringLiteral("jscript"));  // names ignore case
  // The same text compiles once the language is known, so the two failed attempts leave nothing
  // behind that blocks it.
  EXPECT_TRUE(script_.Compile());
}

}  // namespace
}  // namespace tabulon::fs
