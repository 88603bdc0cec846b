// The table viewer over a 1,000,000-row, 8-column dBase table (the
// benchmark file copied once through the dBase dataset): from SetTable to
// the first painted window. Aim: under 1 s, as the table is read only
// where the grid shows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>

#include <cstdlib>
#include <memory>

#include "bench/support/bench_table_file.h"
#include "platform/db/client_data_set.h"
#include "platform/dbf/dbf_data_set.h"
#include "viewer/viewers/see_table_form.h"

namespace tabulon::viewer {
namespace {

// The benchmark file as a level 7 dBase table, written once per process:
// the fields by position, each value through its text (blank stays blank).
const QString& BenchDbfFile() {
  static QString file;
  if (!file.isEmpty()) return file;
  db::TClientDataSet source;
  source.LoadFromFile(BenchTableFile());
  file = QDir::tempPath() + QStringLiteral("/tabulon_bench/see_table_bench.dbf");
  QFile::remove(file);
  db::TDbf dbf;
  dbf.TableName = file;
  dbf.TableLevel = 7;
  for (const db::TFieldDef& def : source.FieldDefs()) {
    db::TFieldDef copy = def;
    copy.FieldNo = 0;
    dbf.FieldDefs().Add(copy);
  }
  dbf.CreateTable();
  dbf.Open();
  const int fields = source.Fields().Count();
  source.DisableControls();
  dbf.DisableControls();
  for (source.First(); !source.Eof(); source.Next()) {
    dbf.Append();
    for (int i = 0; i < fields; ++i) {
      const db::TField& from = *source.Fields()[i];
      if (!from.IsNull()) dbf.Fields()[i]->SetAsString(from.AsString());
    }
    dbf.Post();
  }
  dbf.EnableControls();
  source.EnableControls();
  if (dbf.RecordCount() != source.RecordCount()) std::abort();
  dbf.Close();
  return file;
}

void BM_SetTableToFirstPaint(benchmark::State& state) {
  const QString& file = BenchDbfFile();
  for (auto _ : state) {
    auto form = std::make_unique<TSeeTableForm>(nullptr);
    form->resize(1024, 600);
    if (!form->SetTable(file)) {
      state.SkipWithError("SetTable failed");
      break;
    }
    const QPixmap painted = form->grab();
    benchmark::DoNotOptimize(painted);
    state.PauseTiming();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetTableToFirstPaint)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::viewer
