// The script engine's interpreter: a 10,000,000-pass counting loop adding
// integers, 1,000,000 TStringList.Add calls through the library's handlers,
// 10,000 Evaluate('x*2') against a run script's globals, and 100,000
// TStringList.Add calls from the Basic-like language.
#include <benchmark/benchmark.h>

#include <QString>

#include <cstdlib>

#include "platform/script/fs_script.h"
#include "script_bench_runs.h"

namespace tabulon::fs {
namespace {

// Times compiled scripts inside the interpreter. Each benchmark makes its own TfsScript and has
// Prepare compile the text once, before the timed loop, so parsing is not measured. The shared
// helpers then run the passes and compare a script global or an evaluated value with the expected
// number, turning a mismatch into a benchmark error.
void BM_CountingLoop(benchmark::State& state) {
  TfsScript script(nullptr);
  bench::Prepare(
      script, QString::fromUtf8("var s, i: Integer; begin s := 0; for i := 1 to 10000000 do s := s + i; end."), state);
  // The sum 1 + ... + 10,000,000 is 10,000,000 * 10,000,001 / 2 = 50,000,005,000,000, beyond 32
  // bits, so the check also needs the script's Integer to be wider.
  bench::RunPasses(script, state, "s", 50000005000000, 10000000);
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StringListAdd(benchmark::State& state) {
  TfsScript script(nullptr);
  bench::Prepare(script,
                 QString::fromUtf8("var sl: TStringList; i, n: Integer;\n"
                                   "begin\n"
                                   "  sl := TStringList.Create;\n"
                                   "  for i := 1 to 1000000 do sl.Add('line');\n"
                                   "  n := sl.Count;\n"
                                   "  sl.Free;\n"
                                   "end."),
                 state);
  // Every pass creates its own list, so n ends at 1,000,000 however many passes ran; the script
  // copies Count before freeing the list.
  bench::RunPasses(script, state, "n", 1000000, 1000000);
}
BENCHMARK(BM_StringListAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Evaluate(benchmark::State& state) {
  TfsScript script(nullptr);
  bench::Prepare(script, QString::fromUtf8("var x: Integer; begin x := 21; end."), state);
  // The script itself runs once, untimed, to set x to 21; each evaluation must then give 42.
  bench::EvaluatePasses(script, state);
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 TStringList.Add calls from the Basic-like language (budget: 0.3 s).
void BM_BasicStringListAdd(benchmark::State& state) {
  TfsScript script(nullptr);
  // Must come before Prepare, which compiles the text at once.
  script.SetSyntaxType(QStringLiteral("BasicScript"));
  bench::Prepare(script,
                 QString::fromUtf8("Dim sl As TStringList, i As Integer, n As Integer\n"
                                   "sl = TStringList.Create()\n"
                                   "For i = 1 To 100000\n"
                                   "  sl.Add(\"line\")\n"
                                   "Next\n"
                                   "n = sl.Count\n"
                                   "sl.Free()\n"),
                 state);
  bench::RunPasses(script, state, "n", 100000, 100000);
}
BENCHMARK(BM_BasicStringListAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tabulon::fs
