// The table editor's opening on a grid of 500 columns, offscreen: building
// the form and its FormCreate (the column table filled, every option read
// through the layout saver), without the modal loop. Aim: under 300 ms.
// The editor's settings file goes to a temporary settings folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "viewer/grid/col_edit_form.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

constexpr int kColumns = 500;

void BM_OpenEditor500Columns(benchmark::State& state) {
  static QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  TzkDBGrid grid;
  grid.SetName(QStringLiteral("BenchGrid"));
  grid.Columns().BeginUpdate();
  for (int i = 0; i < kColumns; ++i) {
    vcl::TColumn* column = grid.Columns().Add();
    column->SetFieldName(QStringLiteral("FIELD%1").arg(i));
    column->Title().SetCaption(QStringLiteral("Column %1").arg(i));
    column->SetWidth(40 + i % 60);
  }
  grid.Columns().EndUpdate();
  TDBGridSaver& saver = *grid.Saver();
  for (auto _ : state) {
    auto form = std::make_unique<TColEditForm>(saver);
    benchmark::DoNotOptimize(form.get());
    state.PauseTiming();
    if (form->DataRowCount() != kColumns) state.SkipWithError("the table does not hold every column");
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenEditor500Columns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::viewer
