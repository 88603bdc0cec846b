// The C-like script language: 100,000 TStringList.Add calls from a C-like
// loop (goal: under 0.3 s), and compiling a 20-line C-like text.
#include <benchmark/benchmark.h>

#include <QString>

#include "platform/script/fs_script.h"
#include "script_bench_runs.h"

namespace tabulon::fs {
namespace {

// The loop runs inside the script, i from 1 to 100000 inclusive, so one pass makes 100,000 Add
// calls. The count ends up in the global n; that name and the expected 100000 passed to RunPasses
// must change together with the loop bound.
void BM_CStringListAdd(benchmark::State& state) {
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("C++Script"));
  bench::Prepare(script,
                 QStringLiteral("int n;\n"
                                "{\n"
                                "  TStringList sl = TStringList.Create();\n"
                                "  for (int i = 1; i <= 100000; i++) sl.Add(\"line\");\n"
                                "  n = sl.Count;\n"
                                "  sl.Free();\n"
                                "}"),
                 state);
  bench::RunPasses(script, state, "n", 100000, 100000);
}
BENCHMARK(BM_CStringListAdd)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CCompile(benchmark::State& state) {
  QString text = QStringLiteral("int total; string log;\n");
  for (int i = 0; i < 8; ++i) {
    // The arg calls fill %1 and then %2: i = 0 gives f0 returning a + c, i = 1 gives f1 returning
    // a - c.
    text += QStringLiteral("int f%1(int a, int &b, int c = 5) { b += a * c; return a %2 c; }\n")
                .arg(i)
                .arg(i % 2 == 0 ? QLatin1Char('+') : QLatin1Char('-'));
  }
  // The text is only compiled, not run. Its calls to f0 and f7 pass two arguments and leave c to
  // its default, and f7 is the last routine built above, so that loop must make at least eight.
  text += QStringLiteral(
      "{\n  for (int i = 0; i < 3; i++) {\n    try { total += f0(i, total); } catch (e) { log += e; }\n  }\n"
      "  switch (total) { case 1: log = \"one\"; break; default: log = \"many\"; }\n  total = f7(total, total);\n"
      "  log += total > 0 ? \"+\" : \"-\";\n}\n");
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("C++Script"));
  for (auto _ : state) {
    script.Lines().SetText(text);
    if (!script.Compile()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
    // Empties the lines so that the next pass does not start from the identical text. The timer is
    // not paused, so this clearing counts in the measured time.
    script.Lines().SetText(QString());
  }
}
BENCHMARK(BM_CCompile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulon::fs
