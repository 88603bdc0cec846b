// The Excel export over the workbook model: the 1,000,000-row benchmark
// table (8 columns, a client dataset loaded once per process) to ".xlsx",
// and 65,000 rows of the same column kinds (an in-memory dataset) to
// ".xls" (the model way and the automation way) and to ".xlsx". Reports the
// file size and how far the process's peak memory grew.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

#include "tabulon/engine/type_words.h"
#include "bench/support/bench_table_file.h"
#include "bench/support/peak_memory.h"
#include "platform/db/client_data_set.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/db/memory_data_set.h"
#include "viewer/export/excel_export.h"

namespace tabulon::viewer {
namespace {

namespace e = tabulon::engine;

const QString& Folder() { return BenchFolder(); }

db::TClientDataSet& MillionRows() { return BenchClientTable(); }

// 65,000 rows: I4, I8, R8, S30 (Russian words), DATE, STAMP, currency,
// BOOL.
db::TDataSet& XlsRows() {
  static std::unique_ptr<db::testing::TMemoryDataSet> ds = [] {
    using db::testing::FieldDesc;
    auto set = std::make_unique<db::testing::TMemoryDataSet>(std::vector<DSFLDDesc>{
        FieldDesc("ID", e::kFldInt32), FieldDesc("BIG", e::kFldInt64), FieldDesc("PRICE", e::kFldFloat),
        FieldDesc("NAME", e::kFldZString, 30), FieldDesc("DAY", e::kFldDate), FieldDesc("STAMP", e::kFldTimeStamp),
        FieldDesc("AMOUNT", e::kFldFloat, 0, 0, e::kSubTypeMoney), FieldDesc("FLAG", e::kFldBool)});
    constexpr int kRows = 65000;
    set->Reserve(kRows);
    const char* words[] = {"\xEF\xF0\xE8\xE2\xE5\xF2 mir", "\xE4\xEE\xEC 42", "tree \xEB\xE5\xF1"};
    for (int i = 0; i < kRows; ++i) {
      const int row = set->AddRow();
      set->PutValue<int32_t>(row, 1, i);
      set->PutValue<int64_t>(row, 2, int64_t{i} * 1000003);
      set->PutValue<double>(row, 3, i / 8.0);
      set->PutString(row, 4, words[i % 3]);
      set->PutValue<int32_t>(row, 5, e::kBenchFirstDate + i % e::kBenchDays);
      set->PutValue<double>(row, 6, (e::kBenchFirstDate + i % e::kBenchDays) * 86400000.0 + i);
      set->PutValue<double>(row, 7, i * 0.25);
      set->PutValue<uint16_t>(row, 8, static_cast<uint16_t>(i % 2));
    }
    set->Open();
    return set;
  }();
  return *ds;
}

using bench::PeakKiB;

void ExportBench(benchmark::State& state, db::TDataSet& ds, const QString& name) {
  const QString file = Folder() + QLatin1Char('/') + name;
  TExcelExportOptions options;
  options.use_ole = state.range(0) != 0;
  const long before = PeakKiB();
  for (auto _ : state) {
    try {
      SaveDataSetToExcel(file, ds, nullptr, nullptr, options);
    } catch (const vcl::Exception& error) {
      state.SkipWithError(error.Message().toStdString().c_str());
      return;
    }
  }
  state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(PeakKiB() - before) / 1024.0;
  QFile::remove(file);
}

// Argument: 0 the model way, 1 the automation way.
void BM_XlsxMillionRows(benchmark::State& state) { ExportBench(state, MillionRows(), QStringLiteral("out.xlsx")); }
void BM_Xls65000Rows(benchmark::State& state) { ExportBench(state, XlsRows(), QStringLiteral("out.xls")); }
// The same rows to ".xlsx": beside the million rows, shows whether memory
// grows with the rows.
void BM_Xlsx65000Rows(benchmark::State& state) { ExportBench(state, XlsRows(), QStringLiteral("out.xlsx")); }

BENCHMARK(BM_Xls65000Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Xlsx65000Rows)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsxMillionRows)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tabulon::viewer
