// The run-by-name command: the branches for Active Scripting, the script
// host, reports and the shell.
#include "scripting/run/run_command_line.h"

#include <algorithm>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/script/fs_variant.h"
#include "platform/vcl/application.h"
#include "scripting/run/run_command_text.h"
#include "scripting/run/run_environment.h"
#include "services/core/file_names.h"
#include "services/core/string_helpers.h"
#include "services/gui/shell_open.h"

namespace tabulon::scripting {
namespace {

// The caller's variables: the first min(len Names, len Values) pairs.
struct CallerVars {
  // Only references are held, so both lists must outlive this object; it is used within a single
  // RunCommandLineWithVars call.
  const QStringList& names;
  const QList<QVariant>& values;
  // Surplus items on either side are ignored: three names with two values give two variables.
  [[nodiscard]] qsizetype Count() const { return std::min(names.size(), values.size()); }
};

// Where the created object goes: freed by `freed` after the run, or owned
// by the application.
class Placement {
 public:
  // One flag steers both Owner and Keep, so the object has exactly one party to free it: the
  // application as owner, or this holder with no owner set.
  explicit Placement(bool free_after_run) : free_after_run_(free_after_run) {}
  [[nodiscard]] vcl::TComponent* Owner() const { return free_after_run_ ? nullptr : vcl::Application(); }
  template <class T>
  T& Keep(T* object) {
    // The object is freed when the Placement goes out of scope, also when the run throws.
    if (free_after_run_) freed_.reset(object);
    return *object;
  }

 private:
  bool free_after_run_;
  std::unique_ptr<vcl::TComponent> freed_;
};

void RunActiveScript(const TRunCommand& command, const CallerVars& vars, Placement& placement) {
  TRunActiveScript& script = placement.Keep(CreateRunActiveScript(placement.Owner()));
  script.SetUseGlobalException(false);
  for (qsizetype i = 0; i < vars.Count(); ++i) {
    script.SetVariable(SplitVariableName(vars.names[i]).name, vars.values[i]);
  }
  // Named parameters are set after the caller's variables, so for a name found in both the command
  // line's value is set last.
  for (const TRunNamedParam& param : command.named) {
    script.SetVariable(SplitVariableName(param.key).name, QVariant(param.value));
  }
  script.ExecScript(services::DequoteStr(command.name));
  if (!script.ErrorMsg().isEmpty()) {
    // The script's failure is rethrown with its position, so the caller sees an exception and an
    // empty Result.
    throw vcl::Exception(script.ErrorMsg() + QStringLiteral(" в позиции ") + script.ErrorPos());
  }
}

void RunScript(const TRunCommand& command, const CallerVars& vars, Placement& placement, QString& Result) {
  TMyFastScript& host = placement.Keep(CreateRunScript(placement.Owner()));
  // Without a name nothing is loaded and no variables are set, but Execute and the bare words
  // below still run.
  if (!command.name.isEmpty()) {
    host.LoadFromFile(command.name);
    if (!host.Compile()) throw vcl::Exception(host.GetErrorString());
    for (qsizetype i = 0; i < vars.Count(); ++i) {
      // Here the type part of the name is used too, unlike in the Active Scripting and report
      // branches.
      const TRunVariableName var = SplitVariableName(vars.names[i]);
      host.SetVariable(var.name, var.type, fs::FsValueOfVariant(vars.values[i]));
    }
    for (const TRunNamedParam& param : command.named) {
      const TRunVariableName var = SplitVariableName(param.key);
      host.SetVariable(var.name, var.type, fs::TfsValue(param.value));
    }
  }
  host.Execute();
  if (!host.ErrorMsg().isEmpty()) throw vcl::Exception(host.ErrorMsg());
  // The bare words are evaluated after the run, so they can read what the script left behind. Two
  // words giving 3 and abc make the Result "3, abc".
  for (const QString& word : command.bare) {
    services::AddDelimited(Result, host.Evaluate(word).AsString(), QStringLiteral(", "));
  }
}

void RunReport(const TRunCommand& command, const CallerVars& vars, Placement& placement) {
  TRunReport& report = placement.Keep(CreateRunReport(placement.Owner()));
  const TReportTarget target = ReportTargetOf(command.name, command.automatic);
  report.SetTarget(target.group, target.variant);
  for (qsizetype i = 0; i < vars.Count(); ++i) {
    report.SetVariable(SplitVariableName(vars.names[i]).name, vars.values[i]);
  }
  // For a report the bare words choose the action; they are not evaluated as in RunScript.
  report.Execute(ReportActionOf(command.bare));
}

void RunShell(const TRunCommand& command, QString& Result) {
  const QString& name = command.name;
  const QString parameters = command.bare.isEmpty() ? QString() : command.bare.first();
  // Cutting the file part off the end leaves the folder with its separator: C:\docs\a.txt has 13
  // characters, less 5 for a.txt, which leaves C:\docs\. A bare file name gives an empty folder.
  const QString folder = name.left(name.size() - services::FileNamePart(name).size());
  // The shell's return number becomes the Result as text; no code is turned into an exception
  // here.
  Result = QString::number(services::ShellOpenFile(name, parameters, folder, services::ShellShowMode::kNormal));
}

}  // namespace

void RunCommandLine(const QString& CommandLine, int RunType, bool FreeAfterRun, QString& Result) {
  RunCommandLineWithVars(CommandLine, RunType, {}, {}, FreeAfterRun, Result);
}

void RunCommandLineWithVars(const QString& CommandLine, int RunType, const QStringList& Names,
                            const QList<QVariant>& Values, bool FreeAfterRun, QString& Result) {
  // Cleared before parsing, so an exception later on cannot leave the text of an earlier run in
  // Result.
  Result.clear();
  const TRunCommand command = ParseRunCommand(CommandLine, RunType);
  const CallerVars vars{Names, Values};
  // Lives outside the switch so that the created object lasts until its branch has finished,
  // including the evaluation of bare words.
  Placement placement(FreeAfterRun);
  // The branch follows the parsed command's run type, not the RunType argument directly.
  switch (command.run_type) {
    case kRunActiveScript: RunActiveScript(command, vars, placement); break;
    case kRunScript: RunScript(command, vars, placement, Result); break;
    case kRunReport: RunReport(command, vars, placement); break;
    default: RunShell(command, Result); break;
  }
}

}  // namespace tabulon::scripting
