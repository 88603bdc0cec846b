// Cursor throughput on the 1,000,000-row benchmark table: walking every
// row in an index order reading every field, and modifying one field of a
// record at random positions with two indexes present, with change
// logging off and on, for a non-key and a key field.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

// range(0): 1 walks the order of an index on I4 (records all over the
// store), 0 the record order.
void BM_Walk(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  AddIndexOn(ds.Get(), "BYI4", 1);
  ComPtr<DSCursor> cursor = AttachedCursor(ds.Get(), state.range(0) != 0 ? "BYI4" : "DEFAULT_ORDER");
  std::vector<uint8_t> record(ds->record_size());
  const uint32_t fields = ds->field_count();
  uint8_t value[64];
  int64_t reads = 0;
  for (auto _ : state) {
    Must(cursor->GoBeforeFirst());
    while (cursor->MoveBy(1) == 0) {
      Must(cursor->ReadCurrentRecord(record.data()));
      for (uint32_t f = 1; f <= fields; ++f) {
        int32_t blank = 0;
        Must(cursor->ReadField(record.data(), f, value, &blank));
        benchmark::DoNotOptimize(value);
      }
      reads += fields;
    }
  }
  state.SetItemsProcessed(reads);
}

// Edits at random positions: range(0) is the field to change (1 = I4, a
// key field; 3 = R8, no key), range(1) the change logging.
void BM_Modify(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  AddIndexOn(ds.Get(), "BYI4", 1);
  AddIndexOn(ds.Get(), "BYI8", 2);
  Must(ds->AssignProperty(kPropLogChanges, static_cast<uint32_t>(state.range(1))));
  ComPtr<DSCursor> cursor = AttachedCursor(ds.Get(), "BYI8");
  const auto field = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> record(ds->record_size());
  std::mt19937 random(7);
  int64_t edits = 0;
  for (auto _ : state) {
    const auto seq = static_cast<uint32_t>(random() % kBenchRows) + 1;
    Must(cursor->GoToSeqNo(seq));
    Must(cursor->ReadCurrentRecord(record.data()));
    if (field == 1) {
      const auto value = static_cast<int32_t>(random() % kBenchRows);
      Must(cursor->WriteField(record.data(), field, &value));
    } else {
      const double value = static_cast<double>(random());
      Must(cursor->WriteField(record.data(), field, &value));
    }
    Must(cursor->UpdateCurrent(record.data()));
    ++edits;
  }
  state.SetItemsProcessed(edits);
}

BENCHMARK(BM_Walk)
    ->Name("cursor/walk_1M_rows_all_fields")
    ->ArgName("by_index")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK(BM_Modify)
    ->Name("cursor/modify")
    ->ArgNames({"field", "logging"})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulon::engine
