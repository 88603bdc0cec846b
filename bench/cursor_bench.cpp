// Cursor throughput on the 1,000,000-row benchmark table: walking every
// row in an index order reading every field, and modifying one field of a
// record at random positions with two indexes present, with change
// logging off and on, for a non-key and a key field.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/support/bench_table.h"
#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"

namespace tabulon::engine {
namespace {

void AddIndexOn(DSBASE* ds, const char* name, int32_t field) {
  DSIDXDesc desc{};
  std::snprintf(desc.szName, sizeof desc.szName, "%s", name);
  desc.iFields = 1;
  desc.iKeyFields[0] = field;
  if (ds->AddIndex(&desc) != 0) std::abort();
}

DSCursor* AttachedCursor(DSBASE* ds, const char* index) {
  auto* cursor = new DSCursor();
  cursor->AddRef();
  if (cursor->AttachToDataset(ds) != 0 || cursor->SelectIndex(index) != 0) std::abort();
  return cursor;
}

// range(0): 1 walks the order of an index on I4 (records all over the
// store), 0 the record order.
void BM_Walk(benchmark::State& state) {
  DSBASE* ds = LoadedBenchTable();
  AddIndexOn(ds, "BYI4", 1);
  DSCursor* cursor = AttachedCursor(ds, state.range(0) != 0 ? "BYI4" : "DEFAULT_ORDER");
  std::vector<uint8_t> record(ds->record_size());
  const uint32_t fields = ds->field_count();
  uint8_t value[64];
  int64_t reads = 0;
  for (auto _ : state) {
    cursor->GoBeforeFirst();
    while (cursor->MoveBy(1) == 0) {
      cursor->ReadCurrentRecord(record.data());
      for (uint32_t f = 1; f <= fields; ++f) {
        int32_t blank = 0;
        cursor->ReadField(record.data(), f, value, &blank);
        benchmark::DoNotOptimize(value);
      }
      reads += fields;
    }
  }
  state.SetItemsProcessed(reads);
  cursor->Release();
  ds->Release();
}

// Edits at random positions: range(0) is the field to change (1 = I4, a
// key field; 3 = R8, no key), range(1) the change logging.
void BM_Modify(benchmark::State& state) {
  DSBASE* ds = LoadedBenchTable();
  AddIndexOn(ds, "BYI4", 1);
  AddIndexOn(ds, "BYI8", 2);
  ds->AssignProperty(kPropLogChanges, static_cast<uint32_t>(state.range(1)));
  DSCursor* cursor = AttachedCursor(ds, "BYI8");
  const auto field = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> record(ds->record_size());
  std::mt19937 random(7);
  int64_t edits = 0;
  for (auto _ : state) {
    const auto seq = static_cast<uint32_t>(random() % kBenchRows) + 1;
    if (cursor->GoToSeqNo(seq) != 0 || cursor->ReadCurrentRecord(record.data()) != 0) std::abort();
    if (field == 1) {
      const auto value = static_cast<int32_t>(random() % kBenchRows);
      cursor->WriteField(record.data(), field, &value);
    } else {
      const double value = static_cast<double>(random());
      cursor->WriteField(record.data(), field, &value);
    }
    if (cursor->UpdateCurrent(record.data()) != 0) std::abort();
    ++edits;
  }
  state.SetItemsProcessed(edits);
  cursor->Release();
  ds->Release();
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
