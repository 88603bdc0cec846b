// Scripts calling the program: declared functions and methods through
// their handlers (names, instance, class, var parameters, errors), objects
// crossing as handles (freed, unknown and wrong-class handles), properties,
// events fired from C++, modules and Terminate from a handler.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/script/fs_objects.h"
#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

// Runs Pascal-like scripts against C++ handlers and checks what crosses the border in both
// directions. The shared fixture registers functions, a class and a named component on one script.
// Most of its handlers log the call first and then act on the upper-cased name, so a test runs a
// text and compares the log, the script's globals and its error fields. Separate tests cover
// object handles that must be refused and functions declared by a module. Handlers can also change
// the running script by calling back into it, terminating it or clearing its items.
class TFakeButton : public vcl::TComponent {
 public:
  using TComponent::TComponent;
  // The same text is used for the script class in SetUp and for the handle that Create returns.
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TFakeButton"); }
  vcl::TNotifyEvent OnClick;
  // Scripts reach this field through the Caption accessors registered in SetUp, so a changed value
  // proves that the setter got the right instance.
  QString caption;
};

// One handler call as the handler saw it.
struct Seen {
  // True for plain functions and for Create, which runs before there is an instance; false for
  // Press, which is called on an object.
  bool instance_null = false;
  bool class_null = false;
  QString class_name;
  QString name;
  // Filled before the handler changes anything, so Bump logs the incoming 5 and not the 105 it
  // writes back.
  std::vector<TfsValue> params;
};

// A script with a test class TFakeButton (Caption, read-only Kind, OnClick,
// Press(var n), Create(AOwner)) and functions that record their calls.
class ScriptCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One handler serves the plain functions and Press, and the name picks the side effect. The
    // names compared here are in upper case because the script passes them that way, whatever the
    // spelling in the declaration or the call.
    auto record = [this](const TfsObjectRef* instance, const TfsClassVariable* cls, const QString& name,
                         TfsMethodHelper& caller) {
      Seen seen{.instance_null = instance == nullptr,
                .class_null = cls == nullptr,
                .class_name = cls != nullptr ? cls->Name() : QString(),
                .name = name,
                .params = {}};
      for (int i = 0; i < caller.ParamCount(); ++i) seen.params.push_back(caller.Params(i));
      // Logged before the side effects below, so calls that throw, re-enter the script or clear it
      // are still counted.
      calls.push_back(seen);
      // SetParam on a var parameter reaches the caller's variable: n goes in as 5 and is 105 after
      // the call.
      if (name == QStringLiteral("BUMP")) caller.SetParam(0, TfsValue(caller.Params(0).AsInteger() + 100));
      // Re-enters the script while it is running: the first parameter names the routine and the
      // second is its argument. The routine's result becomes the result of Callback.
      if (name == QStringLiteral("CALLBACK"))
        return caller.Script().CallFunction(caller.Params(0).AsString(), caller.Params(1));
      if (name == QStringLiteral("DROP")) caller.Script().ClearItems(nullptr);
      if (name == QStringLiteral("WIPE")) caller.Script().Clear();
      // Adds a String variable under the name of the program's Integer n while that program is
      // still running.
      if (name == QStringLiteral("RETYPE")) {
        caller.Script().AddVariable(QStringLiteral("n"), QStringLiteral("String"), TfsValue(QStringLiteral("7")));
      }
      if (name == QStringLiteral("FAIL")) throw vcl::Exception(QStringLiteral("handler says no"));
      if (name == QStringLiteral("STDFAIL")) throw std::runtime_error("std says no");
      if (name == QStringLiteral("TICK")) {
        // Sampled before Terminate, so the test sees the state of a script in the middle of a run.
        running_seen = caller.Script().IsRunning();
        // Only the call that brings the counter to exactly 3 stops the script, so a test that
        // loops again must first set ticks back to 0.
        if (++ticks == 3) caller.Script().Terminate();
      }
      return TfsValue(QStringLiteral("ok"));
    };
    // The default in the declaration is filled in by the script, so the handler sees two
    // parameters even for bump(n).
    script.AddMethod(QStringLiteral("procedure Bump(var N: Integer; const Tag: String = 'dflt')"), record,
                     QStringLiteral("Tests"), QStringLiteral("Adds 100"));
    script.AddMethod(QStringLiteral("procedure Fail"), record);
    script.AddMethod(QStringLiteral("procedure StdFail"), record);
    script.AddMethod(QStringLiteral("procedure Tick"), record);
    script.AddMethod(QStringLiteral("procedure Drop"), record);
    script.AddMethod(QStringLiteral("procedure Wipe"), record);
    script.AddMethod(QStringLiteral("function Callback(const Name: string; X: Variant): Variant"), record);
    script.AddMethod(QStringLiteral("procedure Retype"), record);
    script.AddMethod(QStringLiteral("function TakeList(L: TStringList): string"), record);
    script.AddMethod(QStringLiteral("function TakeComponent(C: TComponent): string"), record);

    TfsClassVariable* button = script.AddClass(QStringLiteral("TFakeButton"), QStringLiteral("TComponent"));
    // Create makes no new object. It returns a handle to the fixture's own button, which lets a
    // test inspect from C++ what the script did to it.
    button->AddConstructor(
        QStringLiteral("constructor Create(AOwner: TComponent)"),
        [this](const TfsObjectRef* instance, const TfsClassVariable* cls, const QString& name, TfsMethodHelper&) {
          calls.push_back(Seen{.instance_null = instance == nullptr,
                               .class_null = cls == nullptr,
                               .class_name = cls != nullptr ? cls->Name() : QString(),
                               .name = name,
                               .params = {}});
          return TfsObjectTable::Instance().ValueOf(&owned, QStringLiteral("TFakeButton"));
        });
    button->AddMethod(QStringLiteral("procedure Press(var Count: Integer)"), record);
    // The accessors do not touch the call log, so reading or writing Caption adds nothing to
    // calls.
    button->AddProperty(
        QStringLiteral("Caption"), QStringLiteral("string"),
        [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&) {
          return TfsValue(instance->As<TFakeButton>()->caption);
        },
        [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&, const TfsValue& value) {
          instance->As<TFakeButton>()->caption = value.AsString();
        });
    // With no setter the property is read-only. The getter returns the name it was given, which
    // shows that property handlers also get it in upper case.
    button->AddProperty(
        QStringLiteral("Kind"), QStringLiteral("string"),
        [](const TfsObjectRef*, const TfsClassVariable*, const QString& name) { return TfsValue(name); });
    // Ties the script event to the C++ member: assigning a procedure to OnClick in a script fills
    // TFakeButton::OnClick.
    button->AddEvent(QStringLiteral("OnClick"), QStringLiteral("TfsNotifyEvent"),
                     BindNotifyEvent<TFakeButton>(&TFakeButton::OnClick));
    // The name is set before the component is added, and scripts then reach it as the global
    // Button1.
    form_button.SetName(QStringLiteral("Button1"));
    script.AddComponent(&form_button);
  }

  // Returns false for a run-time error as well as for a failed compile; the reason is then in
  // ErrorMsg and ErrorPos. The call log is not cleared, so entries of several runs in one test add
  // up.
  bool RunText(const QString& text) {
    script.Lines().SetText(text);
    return script.Run();
  }

  std::vector<Seen> calls;
  int ticks = 0;
  bool running_seen = false;
  TFakeButton owned{nullptr};
  TFakeButton form_button{nullptr};
  // Held by pointer so that a test can destroy the script while form_button lives on. Being
  // declared after the buttons, it is also destroyed before them at the end of a test.
  std::unique_ptr<TfsScript> owned_script = std::make_unique<TfsScript>(nullptr);
  // Shorthand for the tests. It dangles once owned_script is reset, so nothing may use it after
  // that.
  TfsScript& script = *owned_script;
};

TEST_F(ScriptCallsTest, HandlersGetUpperNamesAndDefaults) {
  ASSERT_TRUE(
      RunText(QStringLiteral("var n: Integer; r: string;\n"
                             "begin n := 5; bump(n); Bump(n, 'x'); r := TakeList(nil); end.")))
      << script.ErrorMsg().toStdString();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, QStringLiteral("BUMP"));
  EXPECT_TRUE(calls[0].instance_null);
  EXPECT_TRUE(calls[0].class_null);
  ASSERT_EQ(calls[0].params.size(), 2u);
  EXPECT_EQ(calls[0].params[0].AsInteger(), 5);
  EXPECT_EQ(calls[0].params[1].AsString(), QStringLiteral("dflt"));
  // The second call starts from the value the first one wrote back, 5 + 100 = 105, and leaves 205
  // in n.
  EXPECT_EQ(calls[1].params[0].AsInteger(), 105);
  EXPECT_EQ(calls[1].params[1].AsString(), QStringLiteral("x"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("n")).AsInteger(), 205);
  EXPECT_EQ(calls[2].name, QStringLiteral("TAKELIST"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("r")).AsString(), QStringLiteral("ok"));
}

TEST_F(ScriptCallsTest, MethodsPropertiesAndConstructors) {
  ASSERT_TRUE(
      RunText(QStringLiteral("var b: TFakeButton; k: string; n: Integer;\n"
                             "begin\n"
                             "  b := TFakeButton.Create(nil);\n"
                             "  b.Caption := 'Go';\n"
                             "  Button1.Caption := b.Caption + '!';\n"
                             "  k := Button1.Kind;\n"
                             "  n := 1; b.Press(n);\n"
                             "end.")))
      << script.ErrorMsg().toStdString();
  EXPECT_EQ(owned.caption, QStringLiteral("Go"));
  EXPECT_EQ(form_button.caption, QStringLiteral("Go!"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("k")).AsString(), QStringLiteral("KIND"));
  // Only Create and Press are logged. The assignments to Caption and the read of Kind went through
  // handlers that do not record.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, QStringLiteral("CREATE"));
  EXPECT_TRUE(calls[0].instance_null);
  EXPECT_EQ(calls[0].class_name, QStringLiteral("TFakeButton"));
  EXPECT_EQ(calls[1].name, QStringLiteral("PRESS"));
  EXPECT_FALSE(calls[1].instance_null);
  EXPECT_EQ(calls[1].class_name, QStringLiteral("TFakeButton"));

  EXPECT_FALSE(RunText(QStringLiteral("begin\n  Button1.Kind := 'x';\nend.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Property is read-only: 'Kind'"));
  // The column is that of the member name: in the second line Button1 starts at 3 and Kind at 11.
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("2:11"));
}

// Both kinds of C++ exception, vcl::Exception and one from the standard library, must be catchable
// by a script's except. Uncaught, the message ends the run and the position is that of the call.
TEST_F(ScriptCallsTest, HandlerExceptionsBecomeRunTimeErrors) {
  ASSERT_TRUE(
      RunText(QStringLiteral("var log: string;\n"
                             "begin\n"
                             "  try Fail; except log := 'caught'; end;\n"
                             "  try StdFail; except log := log + '+std'; end;\n"
                             "end.")))
      << script.ErrorMsg().toStdString();
  EXPECT_EQ(script.GetVariable(QStringLiteral("log")).AsString(), QStringLiteral("caught+std"));

  EXPECT_FALSE(RunText(QStringLiteral("begin\n  Fail;\nend.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("handler says no"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("2:3"));
}

// Control goes from script to handler and back into the script. Twice(21) returns 42 through both
// layers, and the raise in Bad passes through the C++ handler to the try around Callback.
TEST_F(ScriptCallsTest, HandlersCallBackIntoTheRunningScript) {
  ASSERT_TRUE(
      RunText(QStringLiteral("var r, log;\n"
                             "function Twice(n: Integer): Integer; begin Result := n * 2; end;\n"
                             "function Bad(n: Integer): Integer; begin raise 'deep'; end;\n"
                             "begin\n"
                             "  r := Callback('Twice', 21);\n"
                             "  try Callback('Bad', 1); except log := 'caught'; end;\n"
                             "end.")))
      << script.ErrorMsg().toStdString();
  EXPECT_EQ(script.GetVariable(QStringLiteral("r")).AsInteger(), 42);
  EXPECT_EQ(script.GetVariable(QStringLiteral("log")).AsString(), QStringLiteral("caught"));
}

struct BadObjectCase {
  const char* name;
  const char* text;
  // Only a part of the message, so the cases do not fix its full wording.
  const char* message_part;
};

class ScriptBadObjectTest : public ::testing::TestWithParam<BadObjectCase> {};

// The texts must compile, because a bad handle is only found when the value is used. Each case
// builds its own script, so no handle or error carries over.
TEST_P(ScriptBadObjectTest, IsARunTimeError) {
  const BadObjectCase& c = GetParam();
  TfsScript script(nullptr);
  script.AddMethod(QStringLiteral("function TakeList(L: TStringList): string"),
                   [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                     // Returned only if the parameter check let the value through; the expected
                     // error must come before the handler runs.
                     return TfsValue(QStringLiteral("reached"));
                   });
  script.AddMethod(QStringLiteral("function TakeComponent(C: TComponent): string"),
                   [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                     return TfsValue(QStringLiteral("reached"));
                   });
  script.Lines().SetText(QString::fromUtf8(c.text));
  ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
  script.Execute();
  EXPECT_TRUE(script.ErrorMsg().contains(QString::fromUtf8(c.message_part))) << script.ErrorMsg().toStdString();
  EXPECT_FALSE(script.ErrorPos().isEmpty());
}

// The cases cover a handle used after Free, plain integers such as 12345 that are no handle, and a
// live list passed where a component is declared. The class named in the message is the one the
// place requires: TStringList for a typed variable or parameter, TObject for a member of an
// untyped variable.
const BadObjectCase kBadObjects[] = {
    {"FreedObject", "var sl: TStringList; begin sl := TStringList.Create; sl.Free; sl.Add('x'); end.",
     "TStringList expected"},
    {"IntegerAsList", "var r; begin r := TakeList(12345); end.", "TStringList expected"},
    {"IntegerMethodCall", "var sl: TStringList; begin sl := 12345; sl.Add('x'); end.", "TStringList expected"},
    {"ListAsComponent", "var sl: TStringList; r; begin sl := TStringList.Create; r := TakeComponent(sl); end.",
     "TComponent expected"},
    {"UntypedIntegerMember", "var x; begin x := 7; x.Free; end.", "TObject expected"},
    {"StringMember", "var x; begin x := 'abc'; x.Free; end.", "TObject expected"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Objects, ScriptBadObjectTest, ::testing::ValuesIn(kBadObjects),
                         [](const ::testing::TestParamInfo<BadObjectCase>& info) { return info.param.name; });

TEST_F(ScriptCallsTest, EventsRunTheBoundProcedure) {
  ASSERT_TRUE(
      RunText(QStringLiteral("var clicks: Integer; who: string;\n"
                             "procedure Clicked(Sender: TComponent);\n"
                             "begin clicks := clicks + 1; who := Sender.Name; end;\n"
                             "begin Button1.OnClick := Clicked; end.")))
      << script.ErrorMsg().toStdString();
  ASSERT_TRUE(static_cast<bool>(form_button.OnClick));
  // Fired after the main program has ended. The globals stay alive between events, so two clicks
  // count up to 2.
  form_button.OnClick(&form_button);
  form_button.OnClick(&form_button);
  EXPECT_EQ(script.GetVariable(QStringLiteral("clicks")).AsInteger(), 2);
  EXPECT_EQ(script.GetVariable(QStringLiteral("who")).AsString(), QStringLiteral("Button1"));

  // An error of the bound procedure lands in the script's error fields.
  ASSERT_TRUE(
      RunText(QStringLiteral("procedure Boom(Sender: TComponent);\nbegin\n  raise 'in event';\nend;\n"
                             "begin Button1.OnClick := Boom; end.")));
  // The raise does not escape into the C++ code that fires the event.
  form_button.OnClick(&form_button);
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("in event"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("3:3"));
  EXPECT_FALSE(script.IsRunning());

  owned_script.reset();  // the binding outlives the script: firing does nothing
  form_button.OnClick(&form_button);
}

// Terminate is a normal end and leaves no error message.
TEST_F(ScriptCallsTest, TerminateFromAHandlerEndsAnEndlessLoop) {
  script.Lines().SetText(QStringLiteral("begin while True do Tick; end."));
  ASSERT_TRUE(script.Compile());
  script.Execute();
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(running_seen);
  EXPECT_EQ(script.ErrorMsg(), QString());
  EXPECT_FALSE(script.IsRunning());

  // Without the reset the counter would go on from 3 to 4, never equal 3 again, and the loop below
  // would not end.
  ticks = 0;
  // The empty except must not swallow the termination. If it did, the loop would call Tick more
  // than three times.
  script.Lines().SetText(QStringLiteral("begin while True do try Tick; except end; end."));
  script.Execute();
  EXPECT_EQ(ticks, 3);
}

TEST_F(ScriptCallsTest, ItemsChangedWhileRunningStayUsable) {
  // The program and the items it uses outlive a handler that replaces a
  // global or drops the program (with the host's functions); the next
  // Execute compiles again.
  ASSERT_TRUE(
      RunText(QStringLiteral("var n: Integer; s: string;\n"
                             "procedure Later; begin s := s + 'later'; end;\n"
                             "begin n := 1; Retype; n := n + 1; Drop; n := n + 1; Later; end.")))
      << script.ErrorMsg().toStdString();
  // Retype and Drop are the two logged calls; Later is a script routine and does not pass through
  // the recorder.
  EXPECT_EQ(calls.size(), 2u);
  // ClearItems(nil) removed the functions too: compiling again fails.
  script.Execute();
  // Retype is the first host function named in the text, so it is the first name that no longer
  // resolves.
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Undeclared identifier: 'Retype'"));
}

// IntToStr is called after Wipe has removed it, and works because the program resolved it when it
// was compiled.
TEST_F(ScriptCallsTest, ClearFromAHandlerKeepsTheRunningProgramsItems) {
  // Clear drops every item and the program; the run still ends on the
  // globals and routines it resolved (the sanitizer build catches a freed one).
  ASSERT_TRUE(
      RunText(QStringLiteral("var n: Integer; s: string;\n"
                             "procedure Later; begin s := s + 'later'; end;\n"
                             "begin n := 1; Wipe; n := n + 1; Later; s := s + IntToStr(n); end.")))
      << script.ErrorMsg().toStdString();
  EXPECT_EQ(script.Count(), 0);
  EXPECT_EQ(script.Find(QStringLiteral("Wipe")), nullptr);
}

class CountingModule : public TfsRTTIModule {
 public:
  // Creating the module is what declares its functions: the constructor adds them straight to the
  // given script.
  explicit CountingModule(TfsScript* script) : TfsRTTIModule(script) {
    script->AddMethod(QStringLiteral("function ModuleAnswer(X: Integer = 2): Integer"),
                      [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
                        return TfsValue(caller.Params(0).AsInteger() * 21);
                      });
  }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("CountingModule"); }
};

TEST(ScriptModuleTest, AddRTTIDeclaresModuleFunctions) {
  // Registration must come before AddRTTI, which creates the registered modules for this script.
  RegisterRTTIModule(QStringLiteral("CountingModule"),
                     [](TfsScript* script) { return std::make_unique<CountingModule>(script); });
  TfsScript script(nullptr);
  script.AddRTTI();
  // The registry is shared by the whole process, so the entry is taken out again to keep it from
  // other tests. The function already added to this script stays callable.
  UnregisterRTTIModule(QStringLiteral("CountingModule"));
  script.Lines().SetText(QStringLiteral("var r; begin r := ModuleAnswer; end."));
  ASSERT_TRUE(script.Run()) << script.ErrorMsg().toStdString();
  // Called without an argument, X takes its default 2, and 2 * 21 = 42.
  EXPECT_EQ(script.GetVariable(QStringLiteral("r")).AsInteger(), 42);
}

}  // namespace
}  // namespace tabulon::fs
