// The script module of the host: what a script sees of itself
// (SelfScript, ScriptFilename), a script driving a second host, the
// not-found errors, the checks on instances and property values, and the
// scripting start-up that registers the module.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/script/fs_objects.h"
#include "scripting/host/call_method_class_fs.h"
#include "scripting/host/fast_script.h"
#include "tests/scripting/host/host_fixture.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/raised_message.h"

namespace tabulon::scripting {
namespace {

using fs::TfsObjectTable;
using fs::TfsValue;
using testing::HostTest;

// Runs the action and gives the text of the error it raised. The tests below read an empty result
// as "nothing was raised".
template <class F>
QString RaisedText(F&& action) {
  return tabulon::testing::RaisedMessage(std::forward<F>(action));
}

TEST_F(HostTest, ScriptSeesItsOwnFileName) {
  // Write returns the full path of the new file, which is what the script is expected to see.
  const QString path = Write(QStringLiteral("scripts/self.pas"),
                             "var F, G: string;\r\nbegin F := SelfScript.FileName; G := ScriptFilename; end.\r\n");
  TMyFastScript host(nullptr);
  // Loaded by its bare name, which is looked up in the scripts folder; FileName and ScriptFilename
  // then both give the full path.
  host.LoadFromFile(QStringLiteral("self.pas"));
  ASSERT_TRUE(host.Run()) << host.ErrorMsg().toStdString();
  EXPECT_EQ(host.GetVariable(QStringLiteral("F")).AsString(), path);
  EXPECT_EQ(host.GetVariable(QStringLiteral("G")).AsString(), path);
}

TEST_F(HostTest, PlainScriptObjectHasNoScriptFilename) {
  fs::TfsScript script(nullptr);
  // AddRTTI makes ScriptFilename known to the plain script too, so the failure comes from the
  // object it is called on. The error names that object's class, TfsScript, and the function in
  // upper case.
  script.AddRTTI();
  script.Lines().SetText(QStringLiteral("var F: string;\nbegin F := ScriptFilename; end."));
  EXPECT_FALSE(script.Run());
  EXPECT_EQ(script.ErrorMsg(),
            "В модуле TCallMethodClassFS не найдено: процедура или функция TfsScript.SCRIPTFILENAME");
}

TEST_F(HostTest, ScriptDrivesASecondHost) {
  // The script sets X to 4 between Compile and Execute, once the compiled program has declared it.
  // The main block then makes it 40, and Bump with its default step of 2 makes it 42.
  Write(QStringLiteral("scripts/second.pas"),
        "var X: Integer;\r\nprocedure Bump(var N: Integer; By: Integer = 2);\r\nbegin N := N + By; end;\r\n"
        "begin X := X * 10; Bump(X); end.\r\n");
  Write(QStringLiteral("scripts/bad.pas"), "begin\r\n  Y := 1;\r\nend.\r\n");
  TMyFastScript host(nullptr);
  host.Lines().SetText(
      QStringLiteral("var H: TMyFastScript; R, Name, Err: Variant; Ok: Boolean;\n"
                     "begin\n"
                     "  H := TMyFastScript.Create(nil);\n"
                     "  H.FileName := 'second.pas';\n"
                     "  Name := H.FileName;\n"
                     "  Ok := H.Compile;\n"
                     "  H.SetVariable('X', 4);\n"
                     "  H.Execute;\n"
                     "  R := H.GetVariable('x');\n"
                     "  H.FileName := 'bad.pas';\n"
                     "  if not H.Compile then Err := H.GetErrorString;\n"
                     "  H.Free;\n"
                     "end."));
  ASSERT_TRUE(host.Run()) << host.ErrorMsg().toStdString() << " at " << host.ErrorPos().toStdString();
  // FileName was set to the bare name but reads back as the full path.
  EXPECT_EQ(host.GetVariable(QStringLiteral("Name")).AsString(), scripts_ + "second.pas");
  EXPECT_TRUE(host.GetVariable(QStringLiteral("Ok")).AsBoolean());
  // Fetched by the script as 'x' although declared as X: variable names ignore case.
  EXPECT_EQ(host.GetVariable(QStringLiteral("R")).AsInteger(), 42);
  const QString err = host.GetVariable(QStringLiteral("Err")).AsString();
  EXPECT_TRUE(err.startsWith("Ошибка : ") && err.endsWith(" в модуле  (2:3)")) << err.toStdString();
}

TEST_F(HostTest, ScriptCallsRoutinesOfASecondHost) {
  TMyFastScript host(nullptr);
  // The inner program is given as text, so no file is needed. CallFunction passes its argument by
  // value and returns a result, 21 * 2 = 42, while CallFunction1 takes an array whose elements can
  // be changed by var parameters.
  host.Lines().SetText(QStringLiteral(
      "var H: TMyFastScript; P, Twice, Count: Variant;\n"
      "begin\n"
      "  H := TMyFastScript.Create(nil);\n"
      "  H.Lines.Text := 'function Twice(N: Integer): Integer; begin Result := N * 2; end;' + #13#10 +\n"
      "    'procedure Bump(var N: Integer; By: Integer); begin N := N + By; end;' + #13#10 + 'begin end.';\n"
      "  H.AddVariable('Limit', 'Integer', 7);\n"
      "  if H.Compile then begin\n"
      "    Twice := H.CallFunction('Twice', 21);\n"
      "    P := [5, 3];\n"
      "    H.CallFunction1('Bump', P);\n"
      "  end;\n"
      "  Count := H.Count;\n"
      "  H.Free;\n"
      "end."));
  ASSERT_TRUE(host.Run()) << host.ErrorMsg().toStdString() << " at " << host.ErrorPos().toStdString();
  EXPECT_EQ(host.GetVariable(QStringLiteral("Twice")).AsInteger(), 42);
  const TfsValue p = host.GetVariable(QStringLiteral("P"));
  ASSERT_TRUE(p.IsArray());
  // The new value of N is written back into the array that was passed: 5 + 3 = 8 in element 0.
  EXPECT_EQ(p.Elements().at(0).AsInteger(), 8);
  // Limit, Twice and Bump make three. It is a lower bound because the host may hold other entries
  // of its own.
  EXPECT_GE(host.GetVariable(QStringLiteral("Count")).AsInteger(), 3);
}

TEST_F(HostTest, ScriptCatchesTheHostsErrors) {
  TMyFastScript host(nullptr);
  host.Lines().SetText(
      QStringLiteral("var H: TMyFastScript; Msg: string;\n"
                     "begin\n"
                     "  H := TMyFastScript.Create(nil);\n"
                     "  try H.LoadFromFile('nope.pas'); except Msg := 'caught'; end;\n"
                     "  H.LoadFromFile('nope.pas');\n"
                     "end."));
  EXPECT_FALSE(host.Run());
  // Variables stay readable after a failed run, which shows that the first error did reach the
  // script's own handler.
  EXPECT_EQ(host.GetVariable(QStringLiteral("Msg")).AsString(), "caught");
  EXPECT_EQ(host.ErrorMsg(), "Скрипт nope.pas не найден.");
  EXPECT_TRUE(host.ErrorPos().startsWith("5:")) << host.ErrorPos().toStdString();
}

TEST_F(HostTest, ARunningHostCannotBeFreed) {
  // Freeing itself, or the host that is running it, is a run-time error of
  // the script; a host that is not running is freed.
  Write(QStringLiteral("scripts/child.pas"), "begin Parent.Free; end.\r\n");
  // In the last program the child runs inside its parent and tries to free it. The error ends the
  // child's run and stays in the child's ErrorMSG, so the outer program goes on, and it may free H
  // because H has stopped by then.
  const struct {
    const char* program;
    bool runs;
    const char* error;  // ErrorMsg of a failed run, else R
  } cases[] = {
      {.program = "begin SelfScript.Free; end.", .runs = false, .error = "Cannot free a running script"},
      {.program = "var H: TMyFastScript; begin H := SelfScript; try H.Free; except R := 'caught'; end; end.",
       .runs = true,
       .error = "caught"},
      {.program = "var H: TMyFastScript; begin\n"
                  "  H := TMyFastScript.Create(nil); H.AddObject('Parent', SelfScript); H.FileName := 'child.pas';\n"
                  "  H.Execute; R := H.ErrorMSG; H.Free;\n"
                  "end.",
       .runs = true,
       .error = "Cannot free a running script"},
  };
  for (const auto& c : cases) {
    TMyFastScript host(nullptr);
    // Declared from outside, so the programs can assign R without a declaration, and the first one
    // can leave it untouched.
    host.AddVariable(QStringLiteral("R"), QStringLiteral("string"), QString());
    host.Lines().SetText(QString::fromUtf8(c.program));
    EXPECT_EQ(host.Run(), c.runs) << c.program << ": " << host.ErrorMsg().toStdString();
    EXPECT_EQ(c.runs ? host.GetVariable(QStringLiteral("R")).AsString() : host.ErrorMsg(), c.error) << c.program;
  }
}

TEST_F(HostTest, DeclaresTheFunctionsAndReadOnlyProperties) {
  TMyFastScript host(nullptr);
  const struct {
    const char* name;
    const char* result_type;
    const char* description;
  } functions[] = {
      {.name = "SelfScript", .result_type = "TMyFastScript", .description = "Вернёт ссылку на выполняемый скрипт"},
      {.name = "ScriptFilename", .result_type = "string", .description = "Вернет имя выполняемого скрипта"},
  };
  for (const auto& f : functions) {
    // Found without AddRTTI or a run: the host declares these functions when it is constructed.
    const fs::TfsFunctionInfo* info = host.FindFunction(QString::fromUtf8(f.name));
    ASSERT_NE(info, nullptr) << f.name;
    EXPECT_EQ(info->category, "CommonUtils /Zelkon");
    EXPECT_EQ(info->description, f.description);
    EXPECT_EQ(info->declaration.resultType, f.result_type);
  }
  // The same host is given a new program each time. Just the beginning of the error is compared,
  // and nil is enough as a value because the assignment itself is refused.
  for (const char* property : {"IsRunning", "Macros", "IncludePath"}) {
    host.Lines().SetText(QStringLiteral("begin SelfScript.") + QString::fromUtf8(property) +
                         QStringLiteral(" := nil; end."));
    EXPECT_FALSE(host.Run()) << property;
    EXPECT_TRUE(host.ErrorMsg().startsWith("Property is read-only")) << host.ErrorMsg().toStdString();
  }
}

TEST_F(HostTest, UnknownNamesRaiseTheNotFoundError) {
  TMyFastScript host(nullptr);
  // A module object made here lets the handlers be called directly, with no script in between.
  // They are given property names in upper case.
  TCallMethodClassFS module(&host);
  // The handlers work on table references, so the host is entered as a component first and its
  // handle looked up.
  const fs::TfsObjectRef* self = TfsObjectTable::Instance().Find(
      TfsObjectTable::Instance().HandleOfComponent(&host, QStringLiteral("TMyFastScript")));
  ASSERT_NE(self, nullptr);
  // The class argument is null, and the message still names TMyFastScript.
  const QString get = RaisedText([&] { (void)module.GetProp(self, nullptr, QStringLiteral("NOPE")); });
  EXPECT_EQ(get, "В модуле TCallMethodClassFS не найдено: cвойство TMyFastScript.NOPE");
  // The kind is written with a Latin "c".
  const QByteArray kind = get.mid(QStringLiteral("В модуле TCallMethodClassFS не найдено: ").size()).toUtf8();
  // Latin "c" is the single byte 0x63 in UTF-8, while the Cyrillic letter that looks the same
  // starts with 0xD1. On screen the two cannot be told apart, so retyping the message could break
  // scripts' texts unnoticed without this check.
  EXPECT_EQ(static_cast<unsigned char>(kind[0]), 0x63);
  // Writing an unknown property gives the same text as reading one; the value 1 plays no part.
  EXPECT_EQ(RaisedText([&] { module.SetProp(self, nullptr, QStringLiteral("NOPE"), 1); }),
            "В модуле TCallMethodClassFS не найдено: cвойство TMyFastScript.NOPE");
}

TEST_F(HostTest, PropertiesRefuseNilForeignAndWrongValues) {
  TMyFastScript host(nullptr);
  TCallMethodClassFS module(&host);
  TfsObjectTable& table = TfsObjectTable::Instance();
  const fs::TfsObjectRef* self = table.Find(table.HandleOfComponent(&host, QStringLiteral("TMyFastScript")));
  vcl::TStringList list(QStringList({"begin", "end."}));
  // A string list is entered with HandleOf and a class name, the two scripts with
  // HandleOfComponent. The list has to be taken out by hand at the end.
  const uint32_t list_handle = table.HandleOf(&list, QStringLiteral("TStringList"));
  fs::TfsScript other(nullptr);
  const uint32_t other_handle = table.HandleOfComponent(&other, {});

  // Nil and foreign instances are script errors, not crashes.
  EXPECT_FALSE(RaisedText([&] { (void)module.GetProp(nullptr, nullptr, QStringLiteral("FILENAME")); }).isEmpty());
  // Here the instance is the wrong kind: a string list is passed where a script is expected.
  EXPECT_FALSE(
      RaisedText([&] { module.SetProp(table.Find(list_handle), nullptr, QStringLiteral("ERRORMSG"), 1); }).isEmpty());
  // A live object of the wrong class, a script given as LINES, is refused just like the nil handle
  // 0 in the next check.
  EXPECT_FALSE(RaisedText([&] {
                 module.SetProp(self, nullptr, QStringLiteral("LINES"), TfsValue::MakeObject(other_handle));
               }).isEmpty());
  EXPECT_FALSE(
      RaisedText([&] { module.SetProp(self, nullptr, QStringLiteral("LINES"), TfsValue::MakeObject(0)); }).isEmpty());
  // A handle that this test gave to no object: it has to be refused instead of being followed.
  EXPECT_FALSE(RaisedText([&] {
                 module.SetProp(self, nullptr, QStringLiteral("ADDEDBY"), TfsValue::MakeObject(0x7ffffff0));
               }).isEmpty());

  module.SetProp(self, nullptr, QStringLiteral("LINES"), TfsValue::MakeObject(list_handle));
  // LINES takes over the text and not the object. The host keeps its own list, as the last check
  // of this test confirms, so `list` may be destroyed while the host lives.
  EXPECT_EQ(host.Lines().Lines(), list.Lines());
  module.SetProp(self, nullptr, QStringLiteral("ADDEDBY"), TfsValue::MakeObject(other_handle));
  // ADDEDBY, in contrast, keeps the object itself, and reading it gives back the handle that was
  // assigned.
  EXPECT_EQ(host.AddedBy(), &other);
  EXPECT_EQ(module.GetProp(self, nullptr, QStringLiteral("ADDEDBY")).AsHandle(), other_handle);
  // The handle given to scripts leads to the host's own list, so changes made through it reach the
  // host's program text directly.
  const uint32_t lines_handle = module.GetProp(self, nullptr, QStringLiteral("LINES")).AsHandle();
  EXPECT_EQ(table.Resolve(TfsValue::MakeObject(lines_handle), QStringLiteral("TStrings"))->As<vcl::TStringList>(),
            &host.Lines());
  // `list` is a local object; its entry must not stay in the global table after it is gone.
  table.Forget(&list);
}

TEST_F(HostTest, StartUpRegistersTheModuleOnceAndSetsTheScriptsFolder) {
  StartScripting();
  const std::vector<QString> modules = fs::RegisteredRTTIModules();
  // Counting, not just finding, shows a module that was registered a second time.
  EXPECT_EQ(std::count(modules.begin(), modules.end(), QStringLiteral("TCallMethodClassFS")), 1);
  // The folder ends in "/", so a bare script name can be appended to it.
  EXPECT_EQ(ScriptPathList(), QCoreApplication::applicationDirPath() + "/scripts/");
  StopScripting();
  // StopScripting empties the setting again, so the folder does not carry over to code that runs
  // afterwards.
  EXPECT_EQ(ScriptPathList(), "");
}

}  // namespace
}  // namespace tabulon::scripting
