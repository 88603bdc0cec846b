// The script module of the command-line switches: scripts reading the
// switches and the program's arguments (through a plain script and through
// the script host), a script's own ParamStr kept, the handlers with nil and
// foreign instances, and the start-up's module order.
#include "scripting/appparams/call_method_app_param_str.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/script/fs_objects.h"
#include "platform/script/fs_script.h"
#include "scripting/appparams/app_param_str.h"
#include "scripting/host/fast_script.h"
#include "scripting/startup/scripting_startup.h"

namespace tabulon::scripting {
namespace {

using fs::TfsObjectTable;
using fs::TfsScript;
using fs::TfsValue;

// StartScripting registers the script modules, and AddRTTI then brings them into a script, so it
// has to run before a test builds one. The arguments are process-wide and are read when a script
// creates a TAppParamStr or calls ParamStr.
class AppParamModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartScripting();
    // Nine entries: the program, a document name that belongs to no switch, and four switches, of
    // which -NoSave has no value.
    SetAppArguments({QStringLiteral("/opt/tabulon/tabulon"), QStringLiteral("orders.cds"), QStringLiteral("-u"),
                     QStringLiteral("Ivan"), QStringLiteral("-sc"), QStringLiteral("/home/u/a.pas"),
                     QStringLiteral("-NoSave"), QStringLiteral("-script2"), QStringLiteral("b.pas")});
  }
  void TearDown() override {
    // Undoes SetUp in reverse order, so neither the arguments nor the started scripting reach
    // other tests.
    RestoreAppArguments();
    StopScripting();
  }

  // Runs `text` in `script`; the error message, empty when it ran.
  static QString Run(TfsScript& script, const QString& text) {
    script.Lines().SetText(text);
    return script.Run() ? QString() : script.ErrorMsg();
  }
};

// Every answer is copied into a global of the script before p.Free, because the globals can still
// be read from C++ after the run while the object cannot. Check is called last, as it doubles the
// list that the earlier reads depend on.
const QString kReader = QStringLiteral(
    "var p: TAppParamStr; User, Arg1, Script, Second, All, Path, Listed: String; Count, Entries, Twice: Integer;\n"
    "  NoSave, Stop, Has: Boolean;\n"
    "begin\n"
    "  p := TAppParamStr.Create;\n"
    "  User := p.UserName; Arg1 := ParamStr(1); Count := ParamCount; Entries := p.Count;\n"
    "  Script := p.MainScript; Second := p.MainScriptByNumber(2); NoSave := p.NoSave; Stop := p.Terminate;\n"
    "  Has := p.Find('user'); All := p.Values('SCRIPT'); Path := p.AppPath; Listed := p.GetAllParams;\n"
    "  p.Check; Twice := p.Count;\n"
    "  p.Free;\n"
    "end.");

void ExpectRead(TfsScript& script) {
  EXPECT_EQ(script.GetVariable(QStringLiteral("User")).AsString(), QStringLiteral("Ivan"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("Arg1")).AsString(), QStringLiteral("orders.cds"));
  // ParamCount leaves out the program itself: nine arguments give 8.
  EXPECT_EQ(script.GetVariable(QStringLiteral("Count")).AsInteger(), 8);
  // USER, SCRIPT, NOSAVE and SCRIPT2. The document name is ParamStr(1) but not a switch, so it is
  // not counted here.
  EXPECT_EQ(script.GetVariable(QStringLiteral("Entries")).AsInteger(), 4);
  EXPECT_EQ(script.GetVariable(QStringLiteral("Script")).AsString(), QStringLiteral("/home/u/a.pas"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("Second")).AsString(), QStringLiteral("b.pas"));
  EXPECT_TRUE(script.GetVariable(QStringLiteral("NoSave")).AsBoolean());
  // Neither EXIT nor TERMINATE is among the arguments.
  EXPECT_FALSE(script.GetVariable(QStringLiteral("Stop")).AsBoolean());
  EXPECT_TRUE(script.GetVariable(QStringLiteral("Has")).AsBoolean());
  EXPECT_EQ(script.GetVariable(QStringLiteral("All")).AsString(), QStringLiteral("/home/u/a.pas"));
  EXPECT_TRUE(script.GetVariable(QStringLiteral("Path")).AsString().endsWith(u'/'));
  EXPECT_EQ(script.GetVariable(QStringLiteral("Listed")).AsString(),
            QStringLiteral("USER=Ivan\r\nSCRIPT=/home/u/a.pas\r\nNOSAVE= \r\nSCRIPT2=b.pas\r\n"));
  // Check appended the four switches a second time, 4 + 4. That this equals ParamCount is chance.
  EXPECT_EQ(script.GetVariable(QStringLiteral("Twice")).AsInteger(), 8);
}

TEST_F(AppParamModuleTest, APlainScriptReadsTheSwitches) {
  TfsScript script(nullptr);
  script.AddRTTI();
  // Counted after AddRTTI and before the run, so a difference afterwards can come just from what
  // the script created. p.Free has to take the object out of the table again.
  const size_t objects = TfsObjectTable::Instance().Count();
  ASSERT_EQ(Run(script, kReader), QString());
  ExpectRead(script);
  EXPECT_EQ(TfsObjectTable::Instance().Count(), objects);  // freed
}

TEST_F(AppParamModuleTest, TheScriptHostReadsTheSwitches) {
  // No AddRTTI here: the host knows the script classes as soon as it is constructed.
  TMyFastScript host(nullptr);
  ASSERT_EQ(Run(host, kReader), QString());
  ExpectRead(host);
}

TEST_F(AppParamModuleTest, ArgumentsBeyondTheLastAreEmpty) {
  TfsScript script(nullptr);
  script.AddRTTI();
  // Index 0 is the program, 8 is the last argument, and 9 and -1 lie outside on either side. Both
  // of those give an empty string and no run-time error.
  ASSERT_EQ(Run(script, QStringLiteral("var A, B, C: String; begin A := ParamStr(0); B := ParamStr(9); "
                                       "C := ParamStr(-1); end.")),
            QString());
  EXPECT_EQ(script.GetVariable(QStringLiteral("A")).AsString(), QStringLiteral("/opt/tabulon/tabulon"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("B")).AsString(), QString());
  EXPECT_EQ(script.GetVariable(QStringLiteral("C")).AsString(), QString());
}

TEST_F(AppParamModuleTest, AScriptsOwnParamStrIsKept) {
  TfsScript own(nullptr);
  // Added before AddRTTI, so the name is already taken when the module declares its functions. The
  // module has to leave it alone and still add ParamCount, which is why N is 8.
  own.AddMethod(QStringLiteral("function ParamStr(Index: Integer): string"),
                [](const fs::TfsObjectRef*, const fs::TfsClassVariable*, const QString&, fs::TfsMethodHelper&) {
                  return TfsValue(QStringLiteral("own"));
                });
  own.AddRTTI();
  ASSERT_EQ(Run(own, QStringLiteral("var A: String; N: Integer; begin A := ParamStr(1); N := ParamCount; end.")),
            QString());
  EXPECT_EQ(own.GetVariable(QStringLiteral("A")).AsString(), QStringLiteral("own"));
  EXPECT_EQ(own.GetVariable(QStringLiteral("N")).AsInteger(), 8);
}

TEST_F(AppParamModuleTest, PropertiesAreReadOnly) {
  TfsScript script(nullptr);
  script.AddRTTI();
  // The assignment makes Run fail; the wording of the error is left open.
  EXPECT_NE(Run(script, QStringLiteral("var p: TAppParamStr; begin p := TAppParamStr.Create; p.UserName := 'x'; end.")),
            QString());
}

TEST_F(AppParamModuleTest, NilAndForeignInstancesGiveNothing) {
  TfsScript script(nullptr);
  // Building the module on the script takes the place of AddRTTI here, and keeps it at hand for
  // calling GetProp directly.
  TCallMethodAppParamStr module(&script);
  const auto* params_class = dynamic_cast<const fs::TfsClassVariable*>(script.Find(QStringLiteral("TAppParamStr")));
  const auto* list_class = dynamic_cast<const fs::TfsClassVariable*>(script.Find(QStringLiteral("TStringList")));
  ASSERT_NE(params_class, nullptr);
  ASSERT_NE(list_class, nullptr);
  TAppParamStr params;
  vcl::TStringList list;
  // HandleOf enters the object in the global table, and Find turns the handle into the reference
  // that GetProp expects. The ASSERTs stand before this, so an early return leaves no local object
  // registered.
  const fs::TfsObjectRef* params_ref =
      TfsObjectTable::Instance().Find(TfsObjectTable::Instance().HandleOf(&params, QStringLiteral("TAppParamStr")));
  const fs::TfsObjectRef* list_ref =
      TfsObjectTable::Instance().Find(TfsObjectTable::Instance().HandleOf(&list, QStringLiteral("TStringList")));
  // Instance and class must both fit. The third case has the right object with a foreign class,
  // the fourth the right object with no class.
  const struct {
    const fs::TfsObjectRef* instance;
    const fs::TfsClassVariable* type;
  } cases[] = {{nullptr, params_class}, {list_ref, params_class}, {params_ref, list_class}, {params_ref, nullptr}};
  for (const auto& c : cases) EXPECT_TRUE(module.GetProp(c.instance, c.type, QStringLiteral("USERNAME")).IsEmpty());
  // The matching pair does answer, so the empty values above come from the mismatch and not from
  // the property name.
  EXPECT_EQ(module.GetProp(params_ref, params_class, QStringLiteral("USERNAME")).AsString(), QStringLiteral("Ivan"));
  // No such switch was given, yet the answer is a Boolean and not an empty value, so a script can
  // test it directly.
  EXPECT_TRUE(module.GetProp(params_ref, params_class, QStringLiteral("HASTERMINATE")).Type() ==
              fs::TfsValueType::Boolean);
  EXPECT_TRUE(module.GetProp(params_ref, params_class, QStringLiteral("NOSUCH")).IsEmpty());
  // Both objects live on the stack, and the table outlives this test; entries left in it would
  // point at dead objects.
  TfsObjectTable::Instance().Forget(&params);
  TfsObjectTable::Instance().Forget(&list);
}

TEST_F(AppParamModuleTest, StartUpRegistersTheModuleFirst) {
  const std::vector<QString> modules = fs::RegisteredRTTIModules();
  ASSERT_FALSE(modules.empty());
  // Depends on SetUp having called StartScripting; the position is checked, not just the presence.
  EXPECT_EQ(modules.front(), QStringLiteral("TCallMethodAppParamStr"));
}

}  // namespace
}  // namespace tabulon::scripting
