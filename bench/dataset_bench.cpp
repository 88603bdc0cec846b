// Dataset throughput: loading the 1,000,000-row, eight-column packet into a
// dataset and saving it back; building indexes on its string column (under
// the Russian locale) and on its integer column; and the memory the loaded
// dataset takes beside its declared record width.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/packets/packet_array.h"
#include "tabulon/engine/result_codes.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

// Each pass loads a new dataset and releases it with the clock paused, so the time taken to free a
// million rows is not counted as loading.
void BM_Load(benchmark::State& state) {
  const size_t bytes = PacketArrayLength(BenchTable());
  for (auto _ : state) {
    ComPtr<DSBASE> ds = LoadedBenchTable();
    state.PauseTiming();
    ds.Reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Save(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  Must(ds->AssignProperty(kPropLogChanges, 0));
  size_t bytes = 0;
  // Only the last save's size is kept; multiplying it by the iterations holds because nothing
  // changes the dataset between passes.
  for (auto _ : state) bytes = SaveOnce(ds.Get());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The argument is the key's field number, counted from 1: 4 is the string column, 1 the integer
// one. Each index is deleted off the clock, so every pass builds against the same set of indexes.
void BM_Index(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  const int32_t field = static_cast<int32_t>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    DSIDXDesc desc{};
    std::snprintf(desc.szName, sizeof desc.szName, "IX%d", round++);
    desc.iFields = 1;
    desc.iKeyFields[0] = field;
    Must(ds->AddIndex(&desc));
    state.PauseTiming();
    Must(ds->DeleteIndex(desc.szName));
    state.ResumeTiming();
  }
}

void BM_Memory(benchmark::State& state) {
  // Called only for its effect: the packet is built before the first heap reading, which keeps its
  // memory out of the dataset's figure.
  BenchTable();
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    ComPtr<DSBASE> ds = LoadedBenchTable();
    const size_t used = mallinfo2().uordblks - before;
    // With a record size of 99, for example, this gives 100 × 1,000,000 bytes, reported as 100 MB.
    const double declared = static_cast<double>(ds->record_size() + 1) * kBenchRows;
    state.counters["declared_MB"] = declared / 1e6;
    state.counters["used_MB"] = static_cast<double>(used) / 1e6;
    state.counters["used_over_declared"] = static_cast<double>(used) / declared;
  }
}

BENCHMARK(BM_Load)->Name("dataset/load_1M_rows")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Save)->Name("dataset/save_1M_rows")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Index)->Name("dataset/index_string_ru")->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Index)->Name("dataset/index_i4")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
// One pass is enough, since the result is in the counters and not in the time.
BENCHMARK(BM_Memory)->Name("dataset/memory")->Iterations(1);

}  // namespace
}  // namespace tabulon::engine
