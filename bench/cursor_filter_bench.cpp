// Filters and locate on the 1,000,000-row benchmark table: an expression
// filter added to a fresh cursor and its records counted (an integer
// comparison, a like over the Russian names), and a locate from the first
// record to a condition only the last record meets.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"
#include "platform/expr/expression_text.h"

namespace tabulon::engine {
namespace {

DSBASE* Table() {
  static ComPtr<DSBASE> table = LoadedBenchTable();
  return table.Get();
}

std::vector<uint8_t> Block(const std::string& text) {
  DSBASE* ds = Table();
  expr::ExpressionTextOptions options;
  // The table's strings are UTF-8.
  options.code_page = 65001;
  const expr::ParseResult parsed = expr::ParseExpression(text, options, ds->fields());
  if (!parsed.ok()) std::abort();
  return parsed.block;
}

ComPtr<DSCursor> NewCursor() {
  ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
  Must(cursor->AttachToDataset(Table()));
  return cursor;
}

void FilterAndCount(benchmark::State& state, const char* text, uint32_t expected) {
  const std::vector<uint8_t> block = Block(text);
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<DSCursor> cursor = NewCursor();
    state.ResumeTiming();
    uint32_t id = 0, count = 0;
    Must(cursor->AddExprFilter(block.data(), static_cast<uint32_t>(block.size()), &id));
    Must(cursor->CountRecords(&count));
    if (count != expected) std::abort();
    rows += kBenchRows;
    state.PauseTiming();
    cursor.Reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(rows);
}

// Half of the rows pass (I4 runs over a permutation of 0..999,999).
void BM_FilterIntegerCount(benchmark::State& state) { FilterAndCount(state, "I4 < 500000", kBenchRows / 2); }
BENCHMARK(BM_FilterIntegerCount)->Unit(benchmark::kMillisecond);

// One row in eight passes.
void BM_FilterLikeCount(benchmark::State& state) { FilterAndCount(state, "S30 like 'Иванов%'", kBenchRows / 8); }
BENCHMARK(BM_FilterLikeCount)->Unit(benchmark::kMillisecond);

// I8 holds row × 1,000,003: only the last row has this value.
void BM_LocateLast(benchmark::State& state) {
  const std::vector<uint8_t> block = Block("I8 = " + std::to_string(static_cast<int64_t>(kBenchRows - 1) * 1000003));
  ComPtr<DSCursor> cursor = NewCursor();
  for (auto _ : state) {
    Must(cursor->GoBeforeFirst());
    if (cursor->MoveBy(1) != 0) std::abort();
    Must(cursor->LocateByFilter(block.data(), static_cast<uint32_t>(block.size())));
    uint32_t seq = 0;
    Must(cursor->ReadSeqNo(&seq));
    if (seq != static_cast<uint32_t>(kBenchRows)) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK(BM_LocateLast)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::engine
