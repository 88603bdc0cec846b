// The data grid over a 1,000,000-record in-memory dataset, offscreen:
// Ctrl+End followed by a repaint, and page-downs with a repaint each. The
// grid reads only the rows in view, so both stay far below a frame (aims:
// Ctrl+End and repaint under 50 ms, a page-down with repaint under 16 ms
// on average).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <memory>

#include "platform/db/data_source.h"
#include "tests/support/db/memory_data_set.h"
#include "viewer/grid/zk_db_grid.h"

namespace {

constexpr int kRecords = 1000000;

// One grid over the dataset for the whole run.
struct Screen {
  Screen() : dataset(tabulon::db::testing::MakeSampleDataSet(kRecords)), source(dataset.get()) {
    grid.resize(1024, 600);
    grid.SetDataSource(&source);
    dataset->Open();
    grid.show();
    QApplication::processEvents();
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&grid, &event);
  }

  std::unique_ptr<tabulon::db::testing::TMemoryDataSet> dataset;
  tabulon::db::TDataSource source;
  tabulon::viewer::TzkDBGrid grid;
};

// The grid is a widget: it must go while the application is still there,
// so it is freed by one of the application's clean-up routines (run when
// the application ends) rather than at static destruction, after it.
std::unique_ptr<Screen> g_screen;

void FreeScreen() { g_screen.reset(); }

Screen& TheScreen() {
  if (!g_screen) {
    g_screen = std::make_unique<Screen>();
    qAddPostRoutine(FreeScreen);
  }
  return *g_screen;
}

void BM_CtrlEndAndRepaint(benchmark::State& state) {
  Screen& screen = TheScreen();
  for (auto _ : state) {
    state.PauseTiming();
    screen.Press(Qt::Key_Home, Qt::ControlModifier);
    screen.grid.viewport()->repaint();
    state.ResumeTiming();
    screen.Press(Qt::Key_End, Qt::ControlModifier);
    screen.grid.viewport()->repaint();
  }
  if (screen.dataset->RecNo() != kRecords) state.SkipWithError("Ctrl+End did not reach the last record");
  state.counters["rows_in_view"] = screen.grid.VisibleDataRows();
}
BENCHMARK(BM_CtrlEndAndRepaint)->Unit(benchmark::kMillisecond);

void BM_PageDownAndRepaint(benchmark::State& state) {
  Screen& screen = TheScreen();
  screen.Press(Qt::Key_Home, Qt::ControlModifier);
  screen.grid.viewport()->repaint();
  const int start = screen.dataset->RecNo();
  for (auto _ : state) {
    screen.Press(Qt::Key_PageDown);
    screen.grid.viewport()->repaint();
  }
  const int expected = start + static_cast<int>(state.iterations()) * screen.grid.VisibleDataRows();
  if (screen.dataset->RecNo() != expected) state.SkipWithError("page-downs did not move a page each");
}
BENCHMARK(BM_PageDownAndRepaint)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
