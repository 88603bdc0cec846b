// The run-by-name command's branches: the real script host with scripts in
// a temporary script folder, the shell through a recording opener, the
// Active Scripting host and the report target through fakes; who frees
// what; and a clicked alert running its command.
#include "scripting/run/run_command_line.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/application.h"
#include "scripting/run/run_environment.h"
#include "services/gui/desktop_alert.h"
#include "services/gui/services_startup.h"
#include "services/gui/shell_open.h"
#include "services/gui/show_hint.h"
#include "tests/scripting/host/host_fixture.h"
#include "tests/scripting/run/run_fakes.h"
#include "tests/support/qt/raised_message.h"

namespace tabulon::scripting {
namespace {

using testing::FakeActiveScript;
using testing::FakeReport;
using testing::TrackedScript;

// Runs command texts through RunCommandLine and RunCommandLineWithVars and checks the result
// string, the raised message and what stays on the application. SetUp notes how many components
// the application has, so LeftOnApplication can tell which ones a run added. The shell opener is
// replaced by one that records each request in opened_ and answers shell_code_, so nothing is
// really opened. Tests that need fakes install factories whose objects write to log_. TearDown
// deletes leftovers first, then puts back the opener and resets the factories before the base
// class shuts the host down.
class RunTest : public testing::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Counted after the base set-up, so components that it adds belong to the baseline and are not
    // taken for leftovers of a run.
    app_components_ = vcl::Application()->ComponentCount();
    previous_opener_ = services::SetShellOpener([this](const services::ShellOpenRequest& request) {
      opened_.push_back(request);
      return shell_code_;
    });
    // An empty program is enough for most cases: the file only has to be found, while the values
    // come from the command text.
    Write(QStringLiteral("scripts/calc.pas"), "begin end.");
  }
  void TearDown() override {
    // The count is read again on each pass because a deleted component takes itself off the
    // application. Leftover fakes append to log_ when they are freed, so this has to happen while
    // the fixture still exists.
    while (vcl::Application()->ComponentCount() > app_components_) {
      delete vcl::Application()->Components(vcl::Application()->ComponentCount() - 1);
    }
    (void)services::SetShellOpener(std::move(previous_opener_));
    (void)SetRunScriptFactory(nullptr);
    (void)SetRunActiveScriptFactory(nullptr);
    (void)SetRunReportFactory(nullptr);
    HostTest::TearDown();
  }

  // The objects the command left on the application.
  [[nodiscard]] std::vector<vcl::TComponent*> LeftOnApplication() const {
    std::vector<vcl::TComponent*> left;
    // Relies on new components being added at the end: everything from the baseline index on came
    // after SetUp.
    for (int i = app_components_; i < vcl::Application()->ComponentCount(); ++i) {
      left.push_back(vcl::Application()->Components(i));
    }
    return left;
  }

  // Both texts are copied into the factory, so they outlive this call. With the empty defaults the
  // run counts as successful; a non-empty message makes the command raise.
  void UseFakeActiveScript(const QString& error_msg = {}, const QString& error_pos = {}) {
    (void)SetRunActiveScriptFactory([this, error_msg, error_pos](vcl::TComponent* owner) {
      return new FakeActiveScript(owner, &log_, error_msg, error_pos);
    });
  }
  void UseFakeReport() {
    (void)SetRunReportFactory([this](vcl::TComponent* owner) { return new FakeReport(owner, &log_); });
  }

  int app_components_ = 0;
  std::vector<services::ShellOpenRequest> opened_;
  // What the opener answers. The command returns it as decimal text: kShellOpenOk comes back as
  // "33", kShellErrorFileNotFound as "2".
  int shell_code_ = services::kShellOpenOk;
  // One log for all fakes of a test, so comparing the whole list checks the order of the calls as
  // well as their content.
  QStringList log_;

 private:
  services::ShellOpener previous_opener_;
};

// The result starts as "stale", so a run that forgets to set it cannot pass for one that returned
// an empty string. When the run raises, nothing is returned; such calls go through ErrorOf.
QString RunText(const QString& text, int run_type, bool free_after_run = true) {
  QString result = QStringLiteral("stale");
  RunCommandLine(text, run_type, free_after_run, result);
  return result;
}

// The message of the exception `run` raises; "<none>" when it raises none.
QString ErrorOf(const std::function<void()>& run) {
  return tabulon::testing::RaisedMessage(run, QStringLiteral("<none>"));
}

// Uses run type 0, so the name's extension picks the branch, and frees the created object after
// the run.
QString RunWithVars(const QString& text, const QStringList& names, const QList<QVariant>& values) {
  QString result = QStringLiteral("stale");
  RunCommandLineWithVars(text, 0, names, values, true, result);
  return result;
}

TEST_F(RunTest, ScriptsReturnTheirBareWordsValues) {
  // Total starts at 0, so a plain run gives 1. With "Total=41" the value has to be assigned before
  // the program runs, and to this very variable, to give 42.
  Write(QStringLiteral("scripts/total.pas"), "var Total: Integer;\nbegin Total := Total + 1; end.");
  // Each bare word is evaluated after the script and the values are joined with ", ": "2*3" and
  // "1+1" give "6, 2". An empty value leaves no separator behind, so "''" and "3" give just "3".
  // In "X = 5 & X + 'a'" X is the text "5", hence "5a"; yet "X*X" with X=2 still multiplies to 4.
  const std::vector<std::pair<QString, QString>> cases = {
      {"?2*3&1+1", "6, 2"},
      {"?1+1&'x'", "2, x"},
      {"?''&3", "3"},  // an empty value adds nothing
      {"calc.pas?X=5&Y:Integer=7&X*Y", "35"},
      {"calc.pas?X = 5 & X + 'a'", "5a"},  // named values are trimmed strings
      {"'calc.pas?X=2&X*X'", "4"},
      {"calc.pas", ""},
      {"total.pas?Total", "1"},
      {"total.pas?Total=41&Total", "42"},  // sets the script's own variable
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(RunText(text, 0), expected);
  }
  // Run type 3 names the script branch outright and splits the text the same way as the automatic
  // choice.
  EXPECT_EQ(RunText(QStringLiteral("calc.pas?X=5&Y:Integer=7&X*Y"), 3), "35");
  EXPECT_TRUE(LeftOnApplication().empty());
}

TEST_F(RunTest, CallerVariablesComeInPairsBeforeNamedOnes) {
  // Evaluating a bare word whose variable was never set raises this message, which is how the
  // cases below prove that B did not reach the script.
  const QString kUnknownB = QStringLiteral("Ошибка выполнения функции: Undeclared identifier: 'B'");
  // The name " B : Integer " is split and trimmed to B of type Integer, so the text "7" counts as
  // a number and 6*7 gives 42.
  EXPECT_EQ(RunWithVars(QStringLiteral("calc.pas?A*B"), {"A", " B : Integer "}, {6, QStringLiteral("7")}), "42");
  EXPECT_EQ(RunWithVars(QStringLiteral("calc.pas?A=1&A"), {"A"}, {2}), "1") << "named parameters come last";
  // Only min(len Names, len Values) pairs: B is never set.
  EXPECT_EQ(ErrorOf([] { (void)RunWithVars(QStringLiteral("calc.pas?B"), {"A", "B"}, {1}); }), kUnknownB);
  EXPECT_EQ(RunWithVars(QStringLiteral("calc.pas?A"), {"A"}, {1, 2}), "1");
  // Without a script name no variable is set.
  EXPECT_EQ(ErrorOf([] { (void)RunWithVars(QStringLiteral("?B"), {"B"}, {1}); }), kUnknownB);

  QString result;
  // The object is kept this time, so the variables' declared types can be read from the host after
  // the run. TearDown deletes it.
  RunCommandLineWithVars(QStringLiteral("calc.pas?X=5&Y:Integer=7&V"), 0, {"V:String"}, {true}, false, result);
  EXPECT_EQ(result, "True");
  ASSERT_EQ(LeftOnApplication().size(), 1U);
  auto* host = dynamic_cast<TMyFastScript*>(LeftOnApplication()[0]);
  ASSERT_NE(host, nullptr);
  // A name without ":type" is declared as Variant. V comes from the caller and the other two from
  // the text, and both sources follow the same naming rule.
  const std::vector<std::pair<QString, QString>> types = {{"X", "Variant"}, {"Y", "Integer"}, {"V", "String"}};
  for (const auto& [name, type] : types) {
    const fs::TfsItem* item = host->Find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    EXPECT_EQ(item->TypeName(), type);
  }
  // The Variant holds the text "5" as it stood in the command; it is not turned into a number when
  // it is set.
  EXPECT_TRUE(host->GetVariable(QStringLiteral("X")).IsString());
}

// A script asks the print manager's module for report file names; the bare
// word gives them back to the caller.
TEST_F(RunTest, AScriptsReportFileNamesComeBackAsABareWord) {
  // The file name is built from group, advanced name, variant in brackets and an extension chosen
  // by the report type. The second call therefore gives "InvoiceBig[Y].XLS" once AdvancedName is
  // set. The manager is created without an owner, so the script frees it itself.
  Write(QStringLiteral("scripts/names.pas"),
        "var F: string; r: TRepoManager;\n"
        "begin\n"
        "  r := TRepoManager.Create(nil);\n"
        "  r.GroupName := 'Invoice';\n"
        "  F := r.GetReportFileName(rtFR, 'X', false);\n"
        "  r.AdvancedName := 'Big';\n"
        "  F := F + '|' + r.GetReportFileName(rtXLS, 'Y', false);\n"
        "  r.Free;\n"
        "end.");
  EXPECT_EQ(RunText(QStringLiteral("names.pas?F"), 0), "Invoice[X].FR3|InvoiceBig[Y].XLS");
}

TEST_F(RunTest, ScriptErrorsReachTheCaller) {
  // The scripts fail at different stages: this one does not compile, while fails.pas compiles and
  // raises when it runs. "?1+" below has no script at all and fails when its expression is
  // evaluated.
  Write(QStringLiteral("scripts/bad.pas"), "begin X := ; end.");
  Write(QStringLiteral("scripts/calc.jv"), "begin end.");
  Write(QStringLiteral("scripts/fails.pas"), "begin raise Exception.Create('it failed'); end.");
  struct Case {
    QString text;
    QString message_part;
  };
  const std::vector<Case> cases = {
      {"nope.pas", "Скрипт nope.pas не найден."},
      {"bad.pas", "Ошибка : "},
      {"fails.pas", "it failed"},
      {"?1+", "Ошибка выполнения функции: "},
      {"calc.jv?1", "Ошибка : No script language given"},  // the host knows no language for ".jv"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Run type 3 is explicit, so each text reaches the script host whatever its extension.
    const QString error = ErrorOf([&] { (void)RunText(c.text, 3); });
    EXPECT_TRUE(error.contains(c.message_part)) << error.toStdString();
  }
}

TEST_F(RunTest, TheCreatedObjectIsFreedOrLeftToTheApplication) {
  // TrackedScript clears the flag when it is created and sets it when it is destroyed, so the same
  // flag serves both runs below.
  bool freed = false;
  (void)SetRunScriptFactory([&freed](vcl::TComponent* owner) { return new TrackedScript(owner, &freed); });
  QString result;
  // The missing file is noticed after the object was created, so this checks that the object is
  // freed on the way out of an exception too.
  EXPECT_EQ(ErrorOf([&] { RunCommandLine(QStringLiteral("nope.pas"), 3, true, result); }),
            "Скрипт nope.pas не найден.");
  EXPECT_TRUE(freed);
  EXPECT_TRUE(LeftOnApplication().empty());

  EXPECT_THROW(RunCommandLine(QStringLiteral("nope.pas"), 3, false, result), vcl::Exception);
  EXPECT_FALSE(freed);
  ASSERT_EQ(LeftOnApplication().size(), 1U);
  EXPECT_NE(dynamic_cast<TrackedScript*>(LeftOnApplication()[0]), nullptr);
  // Deleted here and not left to TearDown: the destructor writes to the local `freed`, which no
  // longer exists by then.
  delete LeftOnApplication()[0];
  EXPECT_TRUE(freed);
}

TEST_F(RunTest, OtherNamesGoToTheShell) {
  struct Case {
    QString text;
    int run_type;
    QString file;
    QString parameters;
    QString directory;
  };
  // The document need not exist, because the recording opener only notes the request.
  const QString doc = temp_.path() + QStringLiteral("/docs/doc.txt");
  // Only the first bare word becomes the parameters: "/p&/q" passes "/p". The directory is the
  // name up to and including its last slash or backslash, and empty when there is none. For run
  // type 1 the whole text is the name, so "doc.txt?/p" has the directory "doc.txt?/". "?X=1" has
  // no bare word to evaluate and goes to the shell with an empty name.
  const std::vector<Case> cases = {
      {"doc.txt?/p", 0, "doc.txt", "/p", ""},
      {doc + "?/p&/q", 0, doc, "/p", temp_.path() + "/docs/"},
      {"a.vbs", 0, "a.vbs", "", ""},
      {"", 0, "", "", ""},
      {"?X=1", -1, "", "", ""},
      {"doc.txt?/p", 1, "doc.txt?/p", "", "doc.txt?/"},  // all of it is the name
      {"a.pas?x", 9, "a.pas?x", "", ""},
      {"\"C:\\dir\\doc.txt\"", 0, "C:\\dir\\doc.txt", "", "C:\\dir\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    opened_.clear();
    EXPECT_EQ(RunText(c.text, c.run_type), "33");
    ASSERT_EQ(opened_.size(), 1U);
    EXPECT_EQ(opened_[0].file_name, c.file);
    EXPECT_EQ(opened_[0].parameters, c.parameters);
    EXPECT_EQ(opened_[0].directory, c.directory);
    EXPECT_EQ(opened_[0].show_mode, services::ShellShowMode::kNormal);
  }
  // A shell failure raises nothing; the caller has to look at the returned code.
  shell_code_ = services::kShellErrorFileNotFound;
  EXPECT_EQ(RunText(QStringLiteral("missing.txt"), 0), "2");
}

TEST_F(RunTest, ActiveScriptsGetVariablesThenRunTheFile) {
  UseFakeActiveScript();
  QString result = QStringLiteral("stale");
  // Caller variables are set first, then the named ones from the text. C has no value and is
  // dropped, and the bare word is ignored. Types are cut from the names but not applied: W stays a
  // QString in spite of ":Integer", while the caller's 2 stays an int.
  RunCommandLineWithVars(QStringLiteral("a.js?Z=1&bare&W : Integer = 2"), 0, {"A:String", "B", "C"},
                         {QStringLiteral("x"), 2}, true, result);
  EXPECT_EQ(result, "");
  EXPECT_EQ(log_, QStringList({"UseGlobalException=false", "SetVariable A=x (QString)", "SetVariable B=2 (int)",
                               "SetVariable Z=1 (QString)", "SetVariable W=2 (QString)", "ExecScript a.js", "freed"}));

  // Run type 2 takes the whole text as the file name once the outer double quotes and the inner
  // single quotes are gone. So "?Z=1" further down stays part of the name and sets no variable.
  log_.clear();
  (void)RunText(QStringLiteral("\"'my script.js'\""), 2);
  EXPECT_EQ(log_, QStringList({"UseGlobalException=false", "ExecScript my script.js", "freed"}));

  log_.clear();
  (void)RunText(QStringLiteral("a.js?Z=1"), 2, false);
  // No "freed" entry, because the run was told to leave the object on the application.
  EXPECT_EQ(log_, QStringList({"UseGlobalException=false", "ExecScript a.js?Z=1"}));
  ASSERT_EQ(LeftOnApplication().size(), 1U);
  EXPECT_NE(dynamic_cast<FakeActiveScript*>(LeftOnApplication()[0]), nullptr);
}

TEST_F(RunTest, ActiveScriptErrorsReachTheCaller) {
  // The command joins the message and the position with " в позиции " into one exception text.
  UseFakeActiveScript(QStringLiteral("Source: x. Description: y."), QStringLiteral("Line: 3 Pos: 0"));
  EXPECT_EQ(ErrorOf([] { (void)RunText(QStringLiteral("a.js"), 0); }),
            "Source: x. Description: y. в позиции Line: 3 Pos: 0");
  EXPECT_EQ(log_.last(), "freed");
}

// The default factory: the program's Active Scripting host with the
// JScript engine the start-up registers; variables of the command text
// reach MORVEX_VARS, a script error comes back with its place.
TEST_F(RunTest, JScriptFilesRunInTheActiveScriptingHost) {
  // The script throws unless z is '1'. The command sets "Z" and the script asks for 'z', once
  // through GetVar and once through getvar, so neither the variable nor the method name may depend
  // on case. x was never set and has to read as undefined.
  const QString vars = Write(QStringLiteral("vars.js"),
                             "if (MORVEX_VARS.GetVar('z') !== '1') throw new Error('z: ' + MORVEX_VARS.GetVar('z'));\n"
                             "if (MORVEX_VARS.getvar('x') !== undefined) throw new Error('x is set');\n");
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(RunText(vars + QStringLiteral("?Z=1"), 0), ""); }), "<none>");
  const QString wrong = ErrorOf([&] { (void)RunText(vars + QStringLiteral("?Z=2"), 0); });
  EXPECT_TRUE(wrong.startsWith(u"Source: Error. Description: z: 2.")) << wrong.toStdString();

  // The undefined function is called on the third line, which is the line the message must report.
  // The engine's own wording in the middle is left unchecked.
  const QString bad = Write(QStringLiteral("bad.js"), "var a = 1;\nvar b = 2;\nnope();\n");
  const QString error = ErrorOf([&] { (void)RunText(bad, 0); });
  EXPECT_TRUE(error.startsWith(u"Source: ReferenceError. Description: ")) << error.toStdString();
  EXPECT_TRUE(error.endsWith(QStringLiteral(". в позиции Line: 3 Pos: 0"))) << error.toStdString();
  EXPECT_TRUE(LeftOnApplication().empty());

  // With FreeAfterRun False the host stays, also when the run raised.
  EXPECT_NE(ErrorOf([&] { (void)RunText(bad, 2, false); }), "<none>");
  ASSERT_EQ(LeftOnApplication().size(), 1U);
  EXPECT_NE(dynamic_cast<TRunActiveScriptHost*>(LeftOnApplication()[0]), nullptr);
}

TEST_F(RunTest, ReportsGetTargetCallerVariablesAndAction) {
  UseFakeReport();
  struct Case {
    QString text;
    int run_type;
    QStringList expected;
  };
  // Execute receives the number for the first bare word, so "preview&print" gives 2, and no bare
  // word gives 0. X=1 from the text does not reach the report; only the caller's V does, with its
  // type cut off, and W is dropped for want of a value. Run type 4 keeps the extension, which
  // makes the group "Sales.FR3".
  const std::vector<Case> cases = {
      {"Sales[Short].FR3?print", 0, {"group=Sales variant=Short", "SetVariable V=5", "Execute 1", "freed"}},
      {"Sales.FR3?X=1&preview&print", 0, {"group=Sales variant=", "SetVariable V=5", "Execute 2", "freed"}},
      {"Sales.FR3?export", 4, {"group=Sales.FR3 variant=", "SetVariable V=5", "Execute 5", "freed"}},
      {"'Книга[Итог].xls'", 0, {"group=Книга variant=Итог", "SetVariable V=5", "Execute 0", "freed"}},
      {"Sales?3", 4, {"group=Sales variant=", "SetVariable V=5", "Execute 3", "freed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    log_.clear();
    QString result = QStringLiteral("stale");
    RunCommandLineWithVars(c.text, c.run_type, {"V:Integer", "W"}, {5}, true, result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(log_, c.expected);
  }
  log_.clear();
  (void)RunText(QStringLiteral("Sales.FR3"), 0, false);
  EXPECT_EQ(log_, QStringList({"group=Sales variant=", "Execute 0"}));
  ASSERT_EQ(LeftOnApplication().size(), 1U);
  EXPECT_NE(dynamic_cast<FakeReport*>(LeftOnApplication()[0]), nullptr);
}

TEST_F(RunTest, AClickedAlertRunsItsCommandThroughTheDeferredQueue) {
  services::StartSharedServices();
  StartScripting();  // installs the alert command runner (after the services)
  // The failing command needs a search path too, so that its error is the missing script.
  SetScriptPathList(scripts_);
  // The sink below writes here by reference, so it has to be replaced before the test returns.
  std::vector<services::HintRequest> hints;
  auto previous_sink = services::SetHintSink([&hints](const services::HintRequest& request) {
    hints.push_back(request);
    return false;  // shown as usual
  });
  // QPointer turns null if the alert is destroyed, so the assertions below notice one that did not
  // survive.
  QPointer<services::TDesktopAlert> alert = services::ShowInfoHint("документ готов", " ", 30, "doc.txt?/p");
  QPointer<services::TDesktopAlert> failing = services::ShowInfoHint("скрипт", " ", 30, "nope.pas");
  ASSERT_FALSE(alert.isNull());
  ASSERT_FALSE(failing.isNull());
  // Pinned, so a pointer leaving them does not close them first: on an X
  // server the second alert slides up under the pointer the first click
  // left there.
  alert->Pin();
  failing->Pin();
  QTest::qWait(400);
  QTest::mouseClick(alert->MessageLabel(), Qt::LeftButton);
  EXPECT_TRUE(opened_.empty()) << "the command waits for the deferred call";
  // The wait runs the event loop, which is what lets the deferred call happen.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !opened_.empty(); }, 2500));
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(opened_[0].file_name, "doc.txt");
  EXPECT_EQ(opened_[0].parameters, "/p");

  // The run's exception goes where the queue's handler errors go.
  QTest::mouseClick(failing->MessageLabel(), Qt::LeftButton);
  // Showing the two alerts already put entries in `hints`, so only the newest one is examined, and
  // its header tells the queue's error from the alerts.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !hints.empty() && hints.back().header == QStringLiteral("Ошибка TTimerEventClass"); }, 2500));
  EXPECT_EQ(hints.back().message, "Скрипт nope.pas не найден.");
  EXPECT_TRUE(LeftOnApplication().empty());

  services::CloseAllHints();
  (void)services::SetHintSink(std::move(previous_sink));
  // Scripting stops before the shared services, the reverse of the start, as its runner is
  // installed in them. SetAlertCommandRunner returns the former runner, so an empty answer proves
  // it was removed.
  StopScripting();
  EXPECT_FALSE(services::SetAlertCommandRunner(nullptr)) << "the shutdown removes the runner";
  services::StopSharedServices();
  QApplication::processEvents();
}

}  // namespace
}  // namespace tabulon::scripting
