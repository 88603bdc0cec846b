// What the script benchmarks share: a script compiled from a text, run once
// per pass, its end value of a global checked, and Evaluate timed against
// a run script's globals.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdint>

#include "platform/script/fs_script.h"

namespace tabulon::fs::bench {

// Sets the script's text and compiles it; a failure skips the benchmark.
inline void Prepare(TfsScript& script, const QString& text, benchmark::State& state) {
  script.Lines().SetText(text);
  if (!script.Compile()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
}

// Runs the compiled script once a pass; `global` must end as `expected`.
// `items` counts what one pass does.
inline void RunPasses(TfsScript& script, benchmark::State& state, const char* global, int64_t expected, int64_t items) {
  for (auto _ : state) {
    script.Execute();
    if (!script.ErrorMsg().isEmpty()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  }
  if (script.GetVariable(QString::fromUtf8(global)).AsInteger() != expected) state.SkipWithError("wrong end value");
  state.SetItemsProcessed(state.iterations() * items);
}

// 10,000 Evaluate('x*2') a pass, after the script set x to 21.
inline void EvaluatePasses(TfsScript& script, benchmark::State& state) {
  script.Execute();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      const TfsValue value = script.Evaluate(QStringLiteral("x*2"));
      if (script.EvaluationFailed() || value.AsInteger() != 42) state.SkipWithError("wrong value");
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}

}  // namespace tabulon::fs::bench
