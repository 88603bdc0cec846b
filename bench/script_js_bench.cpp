// The JScript language on QJSEngine: 100,000 TStringList.Add calls through
// the library's handlers (each a member lookup by upper-case name and a
// handler call across the wrapper), and Evaluate against the end values.
#include <benchmark/benchmark.h>

#include <QString>

#include "platform/script/fs_script.h"
#include "platform/scriptjs/js_script_backend.h"
#include "script_bench_runs.h"

namespace tabulon::fs {
namespace {

void BM_JScriptStringListAdd(benchmark::State& state) {
  RegisterJScriptBackend();
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("JScript"));
  bench::Prepare(script,
                 QStringLiteral("var sl = TStringList.Create();\n"
                                "for (var i = 1; i <= 100000; i++) sl.Add('line');\n"
                                "var n = sl.Count;\n"
                                "sl.Free();\n"),
                 state);
  bench::RunPasses(script, state, "n", 100000, 100000);
}
BENCHMARK(BM_JScriptStringListAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JScriptEvaluate(benchmark::State& state) {
  RegisterJScriptBackend();
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("JScript"));
  script.Lines().SetText(QStringLiteral("var x = 21;"));
  bench::EvaluatePasses(script, state);
}
BENCHMARK(BM_JScriptEvaluate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tabulon::fs
