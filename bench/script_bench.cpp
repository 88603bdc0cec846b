// The script engine's interpreter: a 10,000,000-pass counting loop adding
// integers, 1,000,000 TStringList.Add calls through the library's handlers,
// 10,000 Evaluate('x*2') against a run script's globals, and 100,000
// TStringList.Add calls from the Basic-like language.
#include <benchmark/benchmark.h>

#include <QString>

#include <cstdlib>

#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

// A compiled script of `text`; aborts the benchmark when it does not compile.
void Prepare(TfsScript& script, const char* text, benchmark::State& state) {
  script.Lines().SetText(QString::fromUtf8(text));
  if (!script.Compile()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
}

void BM_CountingLoop(benchmark::State& state) {
  TfsScript script(nullptr);
  Prepare(script, "var s, i: Integer; begin s := 0; for i := 1 to 10000000 do s := s + i; end.", state);
  for (auto _ : state) {
    script.Execute();
    if (!script.ErrorMsg().isEmpty()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  }
  if (script.GetVariable(QStringLiteral("s")).AsInteger() != 50000005000000) state.SkipWithError("wrong sum");
  state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StringListAdd(benchmark::State& state) {
  TfsScript script(nullptr);
  Prepare(script,
          "var sl: TStringList; i, n: Integer;\n"
          "begin\n"
          "  sl := TStringList.Create;\n"
          "  for i := 1 to 1000000 do sl.Add('line');\n"
          "  n := sl.Count;\n"
          "  sl.Free;\n"
          "end.",
          state);
  for (auto _ : state) {
    script.Execute();
    if (!script.ErrorMsg().isEmpty()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  }
  if (script.GetVariable(QStringLiteral("n")).AsInteger() != 1000000) state.SkipWithError("wrong count");
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_StringListAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Evaluate(benchmark::State& state) {
  TfsScript script(nullptr);
  Prepare(script, "var x: Integer; begin x := 21; end.", state);
  script.Execute();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      const TfsValue value = script.Evaluate(QStringLiteral("x*2"));
      if (script.EvaluationFailed() || value.AsInteger() != 42) state.SkipWithError("wrong value");
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 TStringList.Add calls from the Basic-like language (budget: 0.3 s).
void BM_BasicStringListAdd(benchmark::State& state) {
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("BasicScript"));
  Prepare(script,
          "Dim sl As TStringList, i As Integer, n As Integer\n"
          "sl = TStringList.Create()\n"
          "For i = 1 To 100000\n"
          "  sl.Add(\"line\")\n"
          "Next\n"
          "n = sl.Count\n"
          "sl.Free()\n",
          state);
  for (auto _ : state) {
    script.Execute();
    if (!script.ErrorMsg().isEmpty()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  }
  if (script.GetVariable(QStringLiteral("n")).AsInteger() != 100000) state.SkipWithError("wrong count");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_BasicStringListAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tabulon::fs
