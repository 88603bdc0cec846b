// Sorting by a text column: building an index on the 30-character string
// column (Russian locale) of 1,000,000 and 4,000,000 rows in each order of
// the sort tables, as a title click does. Aims: under 1 s for every order
// at 1,000,000 rows, under 5 s at 4,000,000. One size alone:
// --benchmark_filter=rows:1000000/ (the tables are made per benchmark).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/packet_workload.h"
#include "bench/support/sort_table.h"

namespace tabulon::engine {
namespace {

void BM_SortBy(benchmark::State& state, SortOrder order) {
  ComPtr<DSBASE> ds = LoadedSortTable(order, static_cast<int>(state.range(0)));
  DSIDXDesc desc{};
  std::snprintf(desc.szName, sizeof desc.szName, "S30");
  desc.iFields = 1;
  desc.iKeyFields[0] = kSortTableField;
  for (auto _ : state) {
    Must(ds->AddIndex(&desc));
    state.PauseTiming();
    Must(ds->DeleteIndex(desc.szName));
    state.ResumeTiming();
  }
}

void RegisterSorts() {
  for (const SortOrder order : kSortOrders) {
    const std::string name = std::string("index_sort/") + SortOrderName(order);
    for (const int rows : {1000000, 4000000}) {
      benchmark::RegisterBenchmark(name.c_str(), BM_SortBy, order)
          ->Arg(rows)
          ->ArgName("rows")
          ->Unit(benchmark::kMillisecond)
          ->Iterations(rows > 1000000 ? 1 : 3);
    }
  }
}

const bool registered = (RegisterSorts(), true);

}  // namespace
}  // namespace tabulon::engine
