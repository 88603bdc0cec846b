// Aggregates on the 1,000,000-row benchmark table: sum(R8) over every
// record defined and read; a sum per group of an index on DATE (1,000
// groups) read for every group; and modifications of R8 at random rows with
// both aggregates present and computed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"
#include "platform/expr/expression_text.h"

namespace tabulon::engine {
namespace {

constexpr uint32_t kR8 = 3;
constexpr int32_t kDate = 5;

std::vector<uint8_t> Block(DSBASE* ds, std::string_view text) {
  const expr::ParseResult parsed = expr::ParseExpression(text, expr::ExpressionTextOptions{}, ds->fields());
  if (!parsed.ok()) std::abort();
  return parsed.block;
}

ComPtr<DSCursor> CursorOnDate(DSBASE* ds) {
  DSIDXDesc desc{};
  std::snprintf(desc.szName, sizeof desc.szName, "BYDATE");
  desc.iFields = 1;
  desc.iKeyFields[0] = kDate;
  Must(ds->AddIndex(&desc));
  ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
  Must(cursor->AttachToDataset(ds));
  Must(cursor->SelectIndex("BYDATE"));
  return cursor;
}

uint32_t Define(DSCursor* cursor, uint32_t level, const std::vector<uint8_t>& block) {
  uint32_t id = 0;
  Must(cursor->DefineAggregate(level, static_cast<uint32_t>(block.size()), block.data(), &id));
  return id;
}

double Read(DSCursor* cursor, uint32_t id) {
  double value = 0;
  uint32_t blank = 0;
  Must(cursor->ReadAggregateValue(id, &value, &blank));
  return value;
}

// Defines sum(R8) at level 0, reads it (every record accumulated) and
// removes it again.
void BM_SumAll(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
  Must(cursor->AttachToDataset(ds.Get()));
  const std::vector<uint8_t> block = Block(ds.Get(), "sum(R8)");
  double sum = 0;
  for (auto _ : state) {
    const uint32_t id = Define(cursor.Get(), 0, block);
    sum = Read(cursor.Get(), id);
    Must(cursor->RemoveAggregate(id));
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBenchRows);
}

// Defines sum(R8) per DATE and reads it on the first record of every group.
void BM_SumPerGroup(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  ComPtr<DSCursor> cursor = CursorOnDate(ds.Get());
  const std::vector<uint8_t> block = Block(ds.Get(), "sum(R8)");
  int64_t groups = 0;
  for (auto _ : state) {
    const uint32_t id = Define(cursor.Get(), 1, block);
    Must(cursor->GoBeforeFirst());
    while (cursor->GoToNextGroup(1) == 0) {
      benchmark::DoNotOptimize(Read(cursor.Get(), id));
      ++groups;
    }
    Must(cursor->RemoveAggregate(id));
  }
  state.counters["groups"] = static_cast<double>(groups) / static_cast<double>(state.iterations());
}

// R8 modified at random rows with sum(R8) at level 0 and per DATE both
// computed; range(0) is the change logging (only off is run: with logging
// on the store's growth past its loaded size fails with 9473 here, as in
// cursor_bench, whatever the aggregates).
void BM_ModifyWithAggregates(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  Must(ds->AssignProperty(kPropLogChanges, static_cast<uint32_t>(state.range(0))));
  ComPtr<DSCursor> cursor = CursorOnDate(ds.Get());
  const std::vector<uint8_t> block = Block(ds.Get(), "sum(R8)");
  const uint32_t all = Define(cursor.Get(), 0, block);
  const uint32_t per_date = Define(cursor.Get(), 1, block);
  Read(cursor.Get(), all);
  Must(cursor->GoBeforeFirst());
  while (cursor->GoToNextGroup(1) == 0) Read(cursor.Get(), per_date);
  std::vector<uint8_t> record(ds->record_size());
  std::mt19937 random(7);
  for (auto _ : state) {
    Must(cursor->GoToSeqNo(static_cast<uint32_t>(random() % kBenchRows) + 1));
    Must(cursor->ReadCurrentRecord(record.data()));
    const double value = static_cast<double>(random() % 1000);
    Must(cursor->WriteField(record.data(), kR8, &value));
    Must(cursor->UpdateCurrent(record.data()));
  }
  // The values were kept, not recomputed.
  benchmark::DoNotOptimize(Read(cursor.Get(), all));
  benchmark::DoNotOptimize(Read(cursor.Get(), per_date));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SumAll)->Name("aggregate/sum_all_1M_rows")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SumPerGroup)->Name("aggregate/sum_per_date_1000_groups")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ModifyWithAggregates)
    ->Name("aggregate/modify_r8")
    ->ArgName("logging")
    ->Arg(0)
    ->Iterations(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulon::engine
