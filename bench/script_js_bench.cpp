// The JScript language on QJSEngine: 100,000 TStringList.Add calls through
// the library's handlers (each a member lookup by upper-case name and a
// handler call across the wrapper), and Evaluate against the end values.
#include <benchmark/benchmark.h>

#include <QString>

#include "platform/script/fs_script.h"
#include "platform/scriptjs/js_script_backend.h"

namespace tabulon::fs {
namespace {

void BM_JScriptStringListAdd(benchmark::State& state) {
  RegisterJScriptBackend();
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("JScript"));
  script.Lines().SetText(
      QStringLiteral("var sl = TStringList.Create();\n"
                     "for (var i = 1; i <= 100000; i++) sl.Add('line');\n"
                     "var n = sl.Count;\n"
                     "sl.Free();\n"));
  if (!script.Compile()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  for (auto _ : state) {
    script.Execute();
    if (!script.ErrorMsg().isEmpty()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  }
  if (script.GetVariable(QStringLiteral("n")).AsInteger() != 100000) state.SkipWithError("wrong count");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_JScriptStringListAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JScriptEvaluate(benchmark::State& state) {
  RegisterJScriptBackend();
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("JScript"));
  script.Lines().SetText(QStringLiteral("var x = 21;"));
  script.Execute();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      const TfsValue value = script.Evaluate(QStringLiteral("x*2"));
      if (script.EvaluationFailed() || value.AsInteger() != 42) state.SkipWithError("wrong value");
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_JScriptEvaluate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tabulon::fs
