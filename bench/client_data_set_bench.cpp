// The client dataset over the 1,000,000-row benchmark table: LoadFromFile
// of the binary file and of its UTF-8 XML form until AfterOpen has run;
// the display text of a screen of 20 rows x 8 fields at random positions;
// and the peak memory a load takes beside the file's size.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "bench/support/bench_table.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_link.h"
#include "platform/db/data_source.h"

namespace tabulon::db {
namespace {

// The table as files: binary, and XML in UTF-8 (saved by the engine).
const QString& TableFile(bool xml) {
  static const QString folder = QDir::tempPath() + QStringLiteral("/tabulon_bench");
  static QString binary, xml_file;
  if (binary.isEmpty()) {
    RegisterEngineEntry(&DllGetClassObject);
    QDir().mkpath(folder);
    binary = folder + QStringLiteral("/table.cds");
    xml_file = folder + QStringLiteral("/table.xml");
    SAFEARRAY* packet = engine::BenchTable();
    QFile out(binary);
    if (!out.open(QIODevice::WriteOnly)) std::abort();
    out.write(static_cast<const char*>(packet->pvData), static_cast<qint64>(packet->rgsabound[0].cElements));
    out.close();
    TClientDataSet cds;
    cds.LoadFromFile(binary);
    cds.SaveToFile(xml_file);
  }
  return xml ? xml_file : binary;
}

void BM_LoadFromFile(benchmark::State& state) {
  const QString& file = TableFile(state.range(0) != 0);
  for (auto _ : state) {
    TClientDataSet cds;
    bool opened = false;
    cds.AfterOpen = [&opened](TDataSet&) { opened = true; };
    cds.LoadFromFile(file);
    if (!opened) std::abort();
    state.PauseTiming();
    cds.Close();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(QFile(file).size()) / 1e6;
}

// A grid's screen: a window of 20 rows around a random record, the
// display text of every field of each.
void BM_ScreenText(benchmark::State& state) {
  TClientDataSet cds;
  cds.LoadFromFile(TableFile(false));
  TDataSource source;
  source.SetDataSet(&cds);
  TDataLink link;
  link.SetDataSource(&source);
  link.SetBufferCount(20);
  std::mt19937 random(11);
  size_t chars = 0;
  for (auto _ : state) {
    cds.SetRecNo(static_cast<int>(random() % engine::kBenchRows) + 1);
    for (int row = 0; row < link.RecordCount(); ++row)
      for (int f = 0; f < cds.Fields().Count(); ++f) chars += link.DisplayText(row, *cds.Fields()[f]).size();
  }
  benchmark::DoNotOptimize(chars);
}

long StatusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return 0;
}

// The load runs in a child process, whose memory high-water mark above its
// starting size is the load's peak.
void BM_PeakMemory(benchmark::State& state) {
  const QString& file = TableFile(state.range(0) != 0);
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
      // The high-water mark starts again from the present size.
      std::ofstream("/proc/self/clear_refs") << "5";
      const long before = StatusKilobytes("VmRSS:");
      {
        TClientDataSet cds;
        cds.LoadFromFile(file);
      }
      const long peak = StatusKilobytes("VmHWM:") - before;
      if (write(fds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
      _exit(0);
    }
    long peak = 0;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak) std::abort();
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    const double size = static_cast<double>(QFile(file).size());
    state.counters["peak_MB"] = static_cast<double>(peak) * 1024 / 1e6;
    state.counters["peak_over_file"] = static_cast<double>(peak) * 1024 / size;
  }
}

BENCHMARK(BM_LoadFromFile)
    ->Name("client_dataset/load_file")
    ->ArgName("xml")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ScreenText)->Name("client_dataset/screen_20x8_text")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakMemory)->Name("client_dataset/peak_memory")->ArgName("xml")->Arg(0)->Arg(1)->Iterations(1);

}  // namespace
}  // namespace tabulon::db
