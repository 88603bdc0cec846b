// The C-like script language: 100,000 TStringList.Add calls from a C-like
// loop (goal: under 0.3 s), and compiling a 20-line C-like text.
#include <benchmark/benchmark.h>

#include <QString>

#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

void BM_CStringListAdd(benchmark::State& state) {
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("C++Script"));
  script.Lines().SetText(
      QStringLiteral("int n;\n"
                     "{\n"
                     "  TStringList sl = TStringList.Create();\n"
                     "  for (int i = 1; i <= 100000; i++) sl.Add(\"line\");\n"
                     "  n = sl.Count;\n"
                     "  sl.Free();\n"
                     "}"));
  if (!script.Compile()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  for (auto _ : state) {
    script.Execute();
    if (!script.ErrorMsg().isEmpty()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
  }
  if (script.GetVariable(QStringLiteral("n")).AsInteger() != 100000) state.SkipWithError("wrong count");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CStringListAdd)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CCompile(benchmark::State& state) {
  QString text = QStringLiteral("int total; string log;\n");
  for (int i = 0; i < 8; ++i) {
    text += QStringLiteral("int f%1(int a, int &b, int c = 5) { b += a * c; return a %2 c; }\n")
                .arg(i)
                .arg(i % 2 == 0 ? QLatin1Char('+') : QLatin1Char('-'));
  }
  text += QStringLiteral(
      "{\n  for (int i = 0; i < 3; i++) {\n    try { total += f0(i, total); } catch (e) { log += e; }\n  }\n"
      "  switch (total) { case 1: log = \"one\"; break; default: log = \"many\"; }\n  total = f7(total, total);\n"
      "  log += total > 0 ? \"+\" : \"-\";\n}\n");
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("C++Script"));
  for (auto _ : state) {
    script.Lines().SetText(text);
    if (!script.Compile()) state.SkipWithError(script.ErrorMsg().toStdString().c_str());
    script.Lines().SetText(QString());
  }
}
BENCHMARK(BM_CCompile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulon::fs
