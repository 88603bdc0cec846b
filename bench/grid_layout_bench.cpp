// The layout saver on a grid of 500 columns over the in-memory dataset:
// restoring a stored layout whose records come in the columns' order,
// reversed, or interleaved (even columns first), and saving the layout as
// the grid's destruction does. Aims: each under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/vcl/form.h"
#include "tests/support/db/memory_data_set.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/grid_layout_files.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

constexpr int kColumns = 500;

QString FieldName(int i) { return QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')); }

// A form with a grid of its own columns, one per field.
struct WideForm {
  WideForm() {
    std::vector<DSFLDDesc> fields;
    for (int i = 0; i < kColumns; ++i) fields.push_back(db::testing::FieldDesc(FieldName(i).toLatin1().constData(), 4));
    data = std::make_unique<db::testing::TMemoryDataSet>(db::testing::LayOut(fields));
    for (int r = 0; r < 20; ++r) (void)data->AddRow();
    SetGridLayoutBaseFolder(dir.path() + u'/');
    SetGridLayoutDefaultFolder(dir.path() + u'/');
    form = std::make_unique<vcl::TForm>(nullptr, QStringLiteral("TWideForm"));
    grid = new TzkDBGrid(form.get(), form.get());
    grid->SetName(QStringLiteral("zkDBGrid1"));
    grid->SetDataSource(&source);
    source.SetDataSet(data.get());
    for (int i = 0; i < kColumns; ++i) grid->Columns().Add()->SetFieldName(FieldName(i));
    data->Open();
    grid->resize(1200, 600);
    form->BeginLoading();
    form->EndLoading();
    grid->SetSaverEnabled(false);  // the benchmark saves by itself
  }

  QTemporaryDir dir;
  std::unique_ptr<db::testing::TMemoryDataSet> data;
  db::TDataSource source;
  std::unique_ptr<vcl::TForm> form;
  TzkDBGrid* grid = nullptr;
};

enum Order { kSame, kReversed, kInterleaved };

// Record N names the field the order puts at N; widths differ per record.
QString LayoutFile(WideForm& f, Order order, const QString& name) {
  const QString path = f.dir.path() + u'/' + name;
  vcl::TStringList lines;
  lines.Add(QStringLiteral("StrippedRows=3"));
  for (int n = 0; n < kColumns; ++n) {
    const int field = order == kSame       ? n
                      : order == kReversed ? kColumns - 1 - n
                                           : (n < kColumns / 2 ? 2 * n : 2 * (n - kColumns / 2) + 1);
    TColumnValues values;
    values.Nomer = n;
    values.FieldName = FieldName(field);
    values.ColumnName = QStringLiteral("Колонка %1").arg(field);
    values.Width = 40 + n % 30;
    lines.Add(ColumnRecordName(n) + u'=' + FormatColumnRecord(values));
  }
  lines.SaveToFile(path);
  return path;
}

void BM_RestoreLayout(benchmark::State& state) {
  WideForm f;
  const QString plain = LayoutFile(f, kSame, QStringLiteral("plain.ini"));
  const QString path = LayoutFile(f, static_cast<Order>(state.range(0)), QStringLiteral("stored.ini"));
  for (auto _ : state) {
    // Each restore starts from the columns in field order, so every order
    // really moves them.
    state.PauseTiming();
    f.grid->Saver()->RestoreGridFromFile(plain);
    state.ResumeTiming();
    f.grid->Saver()->RestoreGridFromFile(path);
  }
  if (f.grid->Columns()[0]->Width() != 40) state.SkipWithError("the layout was not applied");
}
BENCHMARK(BM_RestoreLayout)->Arg(kSame)->Arg(kReversed)->Arg(kInterleaved)->Unit(benchmark::kMillisecond);

void BM_SaveLayoutAtDestruction(benchmark::State& state) {
  WideForm f;
  f.grid->SetSaverEnabled(true);
  for (auto _ : state) f.grid->Saver()->SaveGrid();
  f.grid->SetSaverEnabled(false);
}
BENCHMARK(BM_SaveLayoutAtDestruction)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::viewer
