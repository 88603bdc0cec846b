// The run-by-name command on a script from the script folder:
// 'calc.pas?X=5&Y:Integer=7&X*Y' (a new script host with every module, the
// script loaded and compiled, two variables set, the run, one expression
// evaluated, the host freed), as a clicked alert runs it; and a 3-line
// JScript file through the Active Scripting host with one variable.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "scripting/host/fast_script.h"
#include "scripting/run/run_command_line.h"
#include "scripting/startup/scripting_startup.h"

namespace tabulon::scripting {
namespace {

void BM_RunCommandLineScript(benchmark::State& state) {
  QTemporaryDir dir;
  StartScripting();
  SetScriptPathList(dir.path() + QStringLiteral("/"));
  QFile file(dir.path() + QStringLiteral("/calc.pas"));
  if (!file.open(QIODevice::WriteOnly) || file.write("begin end.") < 0) state.SkipWithError("cannot write the script");
  file.close();
  const QString command = QStringLiteral("calc.pas?X=5&Y:Integer=7&X*Y");
  QString result;
  for (auto _ : state) {
    RunCommandLine(command, 0, true, result);
    if (result != u"35") {
      state.SkipWithError(("unexpected result " + result).toStdString().c_str());
      break;
    }
  }
  StopScripting();
}
BENCHMARK(BM_RunCommandLineScript)->Unit(benchmark::kMillisecond);

void BM_RunCommandLineJScript(benchmark::State& state) {
  QTemporaryDir dir;
  StartScripting();
  const QString path = dir.path() + QStringLiteral("/calc.js");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write("var x = MORVEX_VARS.GetVar('x');\n"
                                                     "var y = x * 7;\n"
                                                     "MORVEX_VARS.SetVar('y', y);\n") < 0) {
    state.SkipWithError("cannot write the script");
  }
  file.close();
  const QString command = path + QStringLiteral("?X=5");
  QString result;
  for (auto _ : state) RunCommandLine(command, 0, true, result);
  StopScripting();
}
BENCHMARK(BM_RunCommandLineJScript)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::scripting
