// The export writers over the 1,000,000-row benchmark table (8 columns, a
// client dataset loaded once per process): CSV and tab-separated files
// with progress on (bytes written per second), the clipboard's string, a
// dBase level 7 table and a binary data packet; and CSV over hostile data
// shapes of as many rows (all values equal, sorted, values needing quotes);
// and the walk with the display strings alone, which the text costs on top
// of; the dataset copy through the provider (the whole table) and field by
// field (its first 100,000 rows, and hostile shapes of as many rows).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/support/bench_table_file.h"
#include "bench/support/peak_memory.h"
#include "platform/db/client_data_set.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/db/memory_data_set.h"
#include "viewer/export/copy_data_set.h"
#include "viewer/export/save_table.h"
#include "viewer/export/table_writers.h"
#include "viewer/export/write_progress.h"

namespace tabulon::viewer {
namespace {

namespace e = tabulon::engine;

const QString& Folder() { return BenchFolder(); }

// The benchmark table in a client dataset, loaded once.
db::TClientDataSet& Table() { return BenchClientTable(); }

// A progress as cheap as the writer lets it be: it only keeps the value.
class TQuietProgress final : public TWriteProgress {
 public:
  void ShowProgress() override {}
  void SetProgress(int percent) override { percent_ = percent; }
  bool StopRequested() override { return false; }

 private:
  int percent_ = 0;
};

using bench::PeakKiB;

void WriteFileBench(benchmark::State& state, db::TDataSet& ds, const QString& name) {
  const QString file = Folder() + QLatin1Char('/') + name;
  TQuietProgress progress;
  TTextWriteOptions options;
  options.with_progress = true;
  const long before = PeakKiB();
  int64_t bytes = 0;
  for (auto _ : state) {
    SaveDataSetToTextFile(file, ds, nullptr, options, &progress);
    bytes += QFileInfo(file).size();
  }
  state.SetBytesProcessed(bytes);
  state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(PeakKiB() - before) / 1024.0;
  QFile::remove(file);
}

void BM_Csv(benchmark::State& state) { WriteFileBench(state, Table(), QStringLiteral("out.csv")); }
void BM_Txt(benchmark::State& state) { WriteFileBench(state, Table(), QStringLiteral("out.txt")); }

void BM_ClipboardString(benchmark::State& state) {
  db::TClientDataSet& ds = Table();
  TQuietProgress progress;
  TTextWriteOptions options;
  options.with_progress = true;
  for (auto _ : state) {
    const QString text = SaveDataSetToTextString(ds, nullptr, options, &progress);
    benchmark::DoNotOptimize(text.size());
  }
}

std::vector<TChosenColumn> AllColumns(db::TDataSet& ds) {
  std::vector<TChosenColumn> columns;
  for (int i = 0; i < ds.Fields().Count(); ++i) columns.push_back({ds.Fields()[i], ds.Fields()[i]->FieldName()});
  return columns;
}

void BM_DbfLevel7(benchmark::State& state) {
  db::TClientDataSet& ds = Table();
  const QString file = Folder() + QStringLiteral("/out.dbf");
  TQuietProgress progress;
  for (auto _ : state) {
    auto columns = AllColumns(ds);
    try {
      WriteDbfPackTable(file, ds, columns, TDbfWriteOptions{}, &progress);
    } catch (const vcl::Exception& error) {
      state.SkipWithError(error.Message().toStdString().c_str());
      return;
    }
  }
  state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
  QFile::remove(file);
}

void BM_Cds(benchmark::State& state) {
  db::TClientDataSet& ds = Table();
  const QString file = Folder() + QStringLiteral("/out.cds");
  TQuietProgress progress;
  for (auto _ : state) {
    auto columns = AllColumns(ds);
    WriteClientDataSetFile(file, ds, columns, &progress);
  }
  state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
  QFile::remove(file);
}

// Hostile shapes: an ID and a 30-character text, 1,000,000 rows.
enum Shape { kAllEqual, kSorted, kNeedQuotes };

db::TDataSet& Shaped(Shape shape) {
  static std::unique_ptr<db::testing::TMemoryDataSet> sets[3];
  auto& ds = sets[shape];
  if (!ds) {
    ds = std::make_unique<db::testing::TMemoryDataSet>(std::vector<DSFLDDesc>{
        db::testing::FieldDesc("ID", e::kFldInt32), db::testing::FieldDesc("TEXT", e::kFldZString, 30)});
    ds->Reserve(e::kBenchRows);
    char text[32];
    for (int i = 0; i < e::kBenchRows; ++i) {
      const int row = ds->AddRow();
      ds->PutValue<int32_t>(row, 1, shape == kAllEqual ? 7 : i);
      switch (shape) {
        case kAllEqual: std::snprintf(text, sizeof text, "same value in every row"); break;
        case kSorted: std::snprintf(text, sizeof text, "key %09d", i); break;
        case kNeedQuotes: std::snprintf(text, sizeof text, "a;\"b\" %d;\"", i); break;
      }
      ds->PutString(row, 2, text);
    }
    ds->Open();
  }
  return *ds;
}

void BM_CsvShape(benchmark::State& state) {
  WriteFileBench(state, Shaped(static_cast<Shape>(state.range(0))), QStringLiteral("shape.csv"));
}

// What the text writers cost before any text is written: the walk alone
// (0), every field's display string (1), one column's (10 + its index).
void BM_WalkAndDisplayStrings(benchmark::State& state) {
  db::TClientDataSet& ds = Table();
  const int64_t what = state.range(0);
  for (auto _ : state) {
    int64_t n = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      if (what == 1)
        for (int i = 0; i < ds.Fields().Count(); ++i) n += ds.Fields()[i]->AsString().size();
      if (what >= 10) n += ds.Fields()[static_cast<int>(what - 10)]->AsString().size();
    }
    benchmark::DoNotOptimize(n);
  }
}

void BM_CopyThroughProvider(benchmark::State& state) {
  db::TClientDataSet& source = Table();
  for (auto _ : state) {
    db::TClientDataSet target;
    CopyDataSetToClientDataSet(target, source, {}, {}, {}, {}, {.fetch_all = false, .clear_field_defs = true});
    state.counters["rows"] = target.RecordCount();
  }
}

// The first `rows` rows of the benchmark table (or of a hostile shape) in
// a client dataset of their own, made once.
db::TClientDataSet& FirstRows(int shape, int rows) {
  static std::map<int, std::unique_ptr<db::TClientDataSet>> made;
  auto& ds = made[shape];
  if (!ds) {
    db::TDataSet& from = shape < 0 ? static_cast<db::TDataSet&>(Table()) : Shaped(static_cast<Shape>(shape));
    ds = std::make_unique<db::TClientDataSet>();
    for (int i = 0; i < from.Fields().Count(); ++i) {
      const db::TField& field = *from.Fields()[i];
      ds->FieldDefs().Add(field.FieldName(), field.DataType(), field.Size(), false);
    }
    ds->CreateDataSet();
    ds->SetLogChanges(false);
    int n = 0;
    for (from.First(); !from.Eof() && n < rows; from.Next(), ++n) {
      ds->Append();
      for (int i = 0; i < from.Fields().Count(); ++i)
        if (!from.Fields()[i]->IsNull()) ds->Fields()[i]->SetAsString(from.Fields()[i]->AsString());
      ds->Post();
    }
  }
  return *ds;
}

// Field by field into fields made from the source's names (types by the
// last element), over 100,000 rows: the table (-1) or a hostile shape.
void BM_CopyFieldByField(benchmark::State& state) {
  db::TClientDataSet& source = FirstRows(static_cast<int>(state.range(0)), 100000);
  for (auto _ : state) {
    db::TClientDataSet target;
    CopyDataSetToClientDataSet(target, source, {QStringLiteral("EXTRA")}, {db::TFieldType::ftInteger},
                               {db::TFieldKind::fkData}, {}, {.fetch_all = false, .clear_field_defs = true});
    state.counters["rows"] = target.RecordCount();
  }
}

BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Txt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClipboardString)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DbfLevel7)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WalkAndDisplayStrings)->Arg(0)->Arg(1)->DenseRange(10, 17)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CsvShape)->Arg(kAllEqual)->Arg(kSorted)->Arg(kNeedQuotes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyThroughProvider)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFieldByField)
    ->Arg(-1)
    ->Arg(kAllEqual)
    ->Arg(kSorted)
    ->Arg(kNeedQuotes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tabulon::viewer
