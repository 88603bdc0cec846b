// The script host: a new TMyFastScript with every registered script module,
// LoadFromFile of a 20-line script from the script folder and its Compile,
// as the run-by-name command does for each script it runs.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "scripting/host/fast_script.h"
#include "scripting/startup/scripting_startup.h"

namespace tabulon::scripting {
namespace {

// 20 lines: globals, a routine with a default and a var parameter, a
// string list, a loop and an exception handler.
constexpr char kScript[] =
    "var Total: Integer;\r\n"
    "    Names: TStringList;\r\n"
    "procedure Bump(var N: Integer; By: Integer = 1);\r\n"
    "begin\r\n"
    "  N := N + By;\r\n"
    "end;\r\n"
    "function Twice(X: Integer): Integer;\r\n"
    "begin\r\n"
    "  Result := X * 2;\r\n"
    "end;\r\n"
    "var i: Integer;\r\n"
    "begin\r\n"
    "  Names := TStringList.Create;\r\n"
    "  for i := 1 to 10 do Names.Add('n' + IntToStr(i));\r\n"
    "  try\r\n"
    "    Bump(Total, Twice(Names.Count));\r\n"
    "  except\r\n"
    "    Total := -1;\r\n"
    "  end;\r\n"
    "end.\r\n";

void BM_NewHostLoadCompile(benchmark::State& state) {
  QTemporaryDir dir;
  StartScripting();
  SetScriptPathList(dir.path() + QStringLiteral("/"));
  QFile file(dir.path() + QStringLiteral("/bench.pas"));
  if (!file.open(QIODevice::WriteOnly) || file.write(kScript) < 0) state.SkipWithError("cannot write the script");
  file.close();
  for (auto _ : state) {
    TMyFastScript host(nullptr);
    host.LoadFromFile(QStringLiteral("bench.pas"));
    if (!host.Compile()) {
      state.SkipWithError(host.ErrorMsg().toStdString().c_str());
      break;
    }
  }
  StopScripting();
}
BENCHMARK(BM_NewHostLoadCompile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::scripting
