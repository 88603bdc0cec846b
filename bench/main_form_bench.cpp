// The main window over the 1,000,000-row benchmark file, offscreen: from
// creating the window to the first painted grid with the file open; Ctrl+End
// with a repaint; page-downs with a repaint each; and a title-click sort on
// the string column (the index is built anew every time). Aims: first
// paint under 2 s, Ctrl+End under 50 ms, page-down under 16 ms on average,
// the sort under 3 s. Also page-downs over a fully styled grid: two-level
// titles on every column, the gradient style, stripes, a full-row colour
// and a per-cell handler applying a display rule (aim: under 16 ms a
// repaint, reading only the cells in view).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bench/support/bench_table_file.h"
#include "platform/db/client_data_set.h"
#include "viewer/app/main_form.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&widget, &event);
}

// The grid column of a field (the indicator is column 0).
int GridColumnOf(TzkDBGrid& grid, const QString& field_name) {
  for (int i = 0; i < grid.Columns().Count(); ++i)
    if (grid.Columns()[i]->FieldName() == field_name) return i + grid.IndicatorOffset();
  std::abort();
}

void BM_OpenToFirstPaint(benchmark::State& state) {
  const QString& file = BenchTableFile();
  for (auto _ : state) {
    auto form = std::make_unique<TMainForm>();
    form->OpenFile(file);
    form->show();
    form->zkDBGrid1->viewport()->repaint();
    state.PauseTiming();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstPaint)->Iterations(3)->Unit(benchmark::kMillisecond);

// One window with the file open for the navigation benchmarks.
TMainForm& TheForm() {
  static TMainForm* form = [] {
    auto* f = new TMainForm;
    f->resize(1024, 600);
    f->OpenFile(BenchTableFile());
    f->show();
    QApplication::processEvents();
    return f;
  }();
  return *form;
}

void BM_CtrlEndAndRepaint(benchmark::State& state) {
  TMainForm& form = TheForm();
  TzkDBGrid& grid = *form.zkDBGrid1;
  for (auto _ : state) {
    state.PauseTiming();
    Press(grid, Qt::Key_Home, Qt::ControlModifier);
    grid.viewport()->repaint();
    state.ResumeTiming();
    Press(grid, Qt::Key_End, Qt::ControlModifier);
    grid.viewport()->repaint();
  }
  if (form.CDS.RecNo() != engine::kBenchRows) state.SkipWithError("Ctrl+End did not reach the last record");
}
BENCHMARK(BM_CtrlEndAndRepaint)->Unit(benchmark::kMillisecond);

void BM_PageDownAndRepaint(benchmark::State& state) {
  TMainForm& form = TheForm();
  TzkDBGrid& grid = *form.zkDBGrid1;
  Press(grid, Qt::Key_Home, Qt::ControlModifier);
  grid.viewport()->repaint();
  const int start = form.CDS.RecNo();
  for (auto _ : state) {
    Press(grid, Qt::Key_PageDown);
    grid.viewport()->repaint();
  }
  const int expected = start + static_cast<int>(state.iterations()) * grid.VisibleDataRows();
  if (form.CDS.RecNo() != expected) state.SkipWithError("page-downs did not move a page each");
  state.counters["rows_in_view"] = grid.VisibleDataRows();
}
BENCHMARK(BM_PageDownAndRepaint)->Iterations(100)->Unit(benchmark::kMillisecond);

// A click on the S30 title of a freshly opened file: the ascending index is
// built, selected and the grid repainted.
void BM_TitleSortOnString(benchmark::State& state) {
  TMainForm& form = TheForm();
  TzkDBGrid& grid = *form.zkDBGrid1;
  for (auto _ : state) {
    state.PauseTiming();
    form.OpenFile(BenchTableFile());
    form.FormCreate();
    const int col = GridColumnOf(grid, QStringLiteral("S30"));
    const QPoint at = grid.CellRect(col, 0).center();
    state.ResumeTiming();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), grid.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), grid.viewport()->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    QApplication::sendEvent(grid.viewport(), &release);
    grid.viewport()->repaint();
    if (form.Sort().SortedField() != QStringLiteral("S30")) state.SkipWithError("the click did not sort");
  }
}
BENCHMARK(BM_TitleSortOnString)->Iterations(3)->Unit(benchmark::kMillisecond);

// A second window over the file with every painting rule at work.
TMainForm& StyledForm() {
  static TMainForm* form = [] {
    auto* f = new TMainForm;
    f->resize(1024, 600);
    f->OpenFile(BenchTableFile());
    TzkDBGrid& grid = *f->zkDBGrid1;
    for (int i = 0; i < grid.Columns().Count(); ++i) {
      vcl::TColumn* column = grid.Columns()[i];
      column->Title().SetCaption(QStringLiteral("Группа %1|%2").arg(i / 2).arg(column->Title().Caption()));
    }
    grid.SetDrawingStyle(vcl::TGridDrawingStyle::gdsGradient);
    grid.SetStrippedRows(2);
    grid.SetFullRowSelectionColor(vcl::RGB(0xFF, 0xF0, 0xC0));
    grid.SetShowColumnProperty(QStringLiteral("Числа"), QStringLiteral("I4, R8"), vcl::clNavy, vcl::clInfoBk, true);
    f->show();
    QApplication::processEvents();
    return f;
  }();
  return *form;
}

void BM_PageDownStyledAndRepaint(benchmark::State& state) {
  TMainForm& form = StyledForm();
  TzkDBGrid& grid = *form.zkDBGrid1;
  int cells_asked = 0;
  grid.OnGetCellParams = [&cells_asked](TzkDBGrid* sender, db::TField* field, vcl::TFont& font, vcl::TColor& background,
                                        bool) {
    ++cells_asked;
    sender->GetShowColumnProperty(QStringLiteral("Числа"), field, font, background);
  };
  Press(grid, Qt::Key_Home, Qt::ControlModifier);
  grid.viewport()->repaint();
  const int start = form.CDS.RecNo();
  int most_asked = 0;
  for (auto _ : state) {
    cells_asked = 0;
    Press(grid, Qt::Key_PageDown);
    grid.viewport()->repaint();
    most_asked = std::max(most_asked, cells_asked);
  }
  const int expected = start + static_cast<int>(state.iterations()) * grid.VisibleDataRows();
  if (form.CDS.RecNo() != expected) state.SkipWithError("page-downs did not move a page each");
  const int cols_in_view = grid.VisibleColCount() + 1;  // the partly shown last column too
  if (most_asked > grid.VisibleDataRows() * cols_in_view) state.SkipWithError("cells out of view were read");
  if (grid.RowHeights(0) < 2 * grid.GetSTDdefaultRowHeight()) state.SkipWithError("the titles have one level");
  state.counters["rows_in_view"] = grid.VisibleDataRows();
  state.counters["cells_read_per_repaint"] = most_asked;
}
BENCHMARK(BM_PageDownStyledAndRepaint)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::viewer
