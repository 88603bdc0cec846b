// The Active Scripting host running a JScript file through its engine:
// 10,000 SetVar calls on distinct names and 10,000 GetVar calls reading
// them back, each a late-bound call from the text into the variables
// object. The file is written once; each pass is one ExecScript.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "platform/activescript_js/jscript_engine.h"
#include "scripting/activescript/active_script.h"
#include "scripting/activescript/active_script_engines.h"

namespace tabulon::scripting {
namespace {

void BM_JScriptSetVarGetVar(benchmark::State& state) {
  com::RegisterJScriptEngine();
  InitActiveScriptEngines();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("vars.js"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    state.SkipWithError("cannot write the script");
    return;
  }
  file.write(
      "var v = MORVEX_VARS, sum = 0;\n"
      "for (var i = 0; i < 10000; i++) v.SetVar('name' + i, i);\n"
      "for (var i = 0; i < 10000; i++) sum += v.GetVar('name' + i);\n"
      "if (sum !== 49995000) throw new Error('sum ' + sum);\n");
  file.close();
  for (auto _ : state) {
    TActiveScript host(nullptr);
    host.ExecScript(path);
    if (!host.ErrorMsg().isEmpty()) {
      state.SkipWithError(qPrintable(host.ErrorMsg()));
      return;
    }
  }
}
BENCHMARK(BM_JScriptSetVarGetVar)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tabulon::scripting
