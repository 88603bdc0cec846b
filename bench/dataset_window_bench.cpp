// The grid's reading of the dataset: the display texts of the 20 rows x 8
// fields on screen, at random positions of a 1,000,000-record in-memory
// dataset (jump, then every cell through the data link's window). The aim
// is under 1 ms per screen.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/db/data_link.h"
#include "platform/db/data_source.h"
#include "tests/support/db/memory_data_set.h"

namespace {

using tabulon::db::TDataLink;
using tabulon::db::TDataSource;
using tabulon::db::TField;

constexpr int kRecords = 1000000;
constexpr int kRows = 20;

void BM_ScreenOfDisplayTexts(benchmark::State& state) {
  static const auto ds = [] {
    auto made = tabulon::db::testing::MakeSampleDataSet(kRecords);
    made->Open();
    return made;
  }();
  TDataSource source(ds.get());
  TDataLink link;
  link.SetBufferCount(kRows);
  link.SetDataSource(&source);
  const std::vector<TField*> fields(ds->Fields().begin(), ds->Fields().end());
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> position(1, kRecords);
  for (auto _ : state) {
    ds->SetRecNo(position(random));
    qsizetype characters = 0;
    for (int row = 0; row < link.RecordCount(); ++row) {
      for (TField* field : fields) characters += link.DisplayText(row, *field).size();
    }
    benchmark::DoNotOptimize(characters);
  }
  state.SetItemsProcessed(state.iterations() * kRows * static_cast<int64_t>(fields.size()));
}
BENCHMARK(BM_ScreenOfDisplayTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
