// The preview of the report benchmark's 10,000-row report: a page flip at
// 100 % and at fit width, 20 visible thumbnails repainted after a scroll,
// a text on page 100 found, and the prepared pages saved to and loaded from
// a page file. The preview window is shown offscreen at a fixed size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>

#include <memory>

#include "bench/support/bench_table_file.h"
#include "bench/support/report_workload.h"
#include "platform/report/qr_page_file.h"
#include "platform/report/qr_preview.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"
#include "reports/preview/repo_edit_preview.h"
#include "reports/preview/thumb_grid.h"

namespace tabulon::reports {
namespace {

using report::bench_workload::MakeReport;
using report::bench_workload::TenThousandRows;

// The report prepared once and a preview window on it.
struct PreparedPreview {
  PreparedPreview() : report(MakeReport(TenThousandRows(), QStringLiteral("DATE"))) {
    report->Prepare();
    window = new TRepoEditPreview(nullptr, report->QRPrinter());
    window->SetWindowState(vcl::TWindowState::wsNormal);
    window->resize(1280, 900);
    window->show();
    window->UpdateInfo();
    QCoreApplication::processEvents();
  }
  ~PreparedPreview() { delete window; }
  PreparedPreview(const PreparedPreview&) = delete;
  PreparedPreview& operator=(const PreparedPreview&) = delete;

  std::unique_ptr<report::TQuickRep> report;
  TRepoEditPreview* window = nullptr;
};

PreparedPreview& Preview() {
  static auto* preview = new PreparedPreview();
  return *preview;
}

// Flips to the next page (back to 2 after the last) and paints the view.
void FlipPages(benchmark::State& state, bool fit_width) {
  PreparedPreview& p = Preview();
  report::TQRPreview& view = *p.window->QRPreview();
  if (fit_width) {
    view.ZoomToWidth();
  } else {
    view.SetZoom(100);
  }
  QImage canvas(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  int page = 1;
  for (auto _ : state) {
    page = page >= view.PageCount() ? 2 : page + 1;
    p.window->SelectPage(page);
    QPainter painter(&canvas);
    view.viewport()->render(&painter);
  }
  state.counters["pages"] = view.PageCount();
  state.counters["zoom"] = view.Zoom();
}

void BM_PageFlipAt100(benchmark::State& state) { FlipPages(state, false); }
BENCHMARK(BM_PageFlipAt100)->Unit(benchmark::kMillisecond);

void BM_PageFlipAtFitWidth(benchmark::State& state) { FlipPages(state, true); }
BENCHMARK(BM_PageFlipAtFitWidth)->Unit(benchmark::kMillisecond);

// The thumbnail column sized for 20 rows, scrolled by a screen and painted:
// warm (pictures cached from earlier rounds) and cold (the page pictures
// dropped before each paint, by handing the pages to the control again).
void PaintThumbnails(benchmark::State& state, bool cold) {
  PreparedPreview& p = Preview();
  TThumbGrid& grid = *p.window->ThumbGrid();
  report::TQRPreview& view = *p.window->QRPreview();
  p.window->Splitter()->setSizes({140, 1140});
  QCoreApplication::processEvents();
  const int rows_in_view = 20;
  const int frame = grid.height() - grid.viewport()->height();
  grid.setFixedHeight(rows_in_view * grid.DefaultRowHeight() + frame);
  QCoreApplication::processEvents();
  QImage canvas(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  int top = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      report::TQRPrinter* printer = view.QRPrinter();
      view.SetQRPrinter(nullptr);
      view.SetQRPrinter(printer);
      state.ResumeTiming();
    }
    top = top + rows_in_view >= grid.RowCount() ? 0 : top + rows_in_view;
    grid.SetTopRow(top);
    QPainter painter(&canvas);
    grid.viewport()->render(&painter);
  }
  state.counters["rows_in_view"] = grid.VisibleRowCount();
  state.counters["row_height"] = grid.DefaultRowHeight();
}

void BM_ThumbnailsAfterScroll(benchmark::State& state) { PaintThumbnails(state, false); }
BENCHMARK(BM_ThumbnailsAfterScroll)->Unit(benchmark::kMillisecond);

void BM_ThumbnailsAfterScrollCold(benchmark::State& state) { PaintThumbnails(state, true); }
BENCHMARK(BM_ThumbnailsAfterScrollCold)->Unit(benchmark::kMillisecond);

// A text only page 100 holds (a row's name, unique to its row), searched
// on every page as the search button does.
void BM_FindTextOnPage100(benchmark::State& state) {
  PreparedPreview& p = Preview();
  report::TQRPreview& view = *p.window->QRPreview();
  const QStringList lines = p.report->QRPrinter()->Page(100).Text().split(QLatin1Char('\n'));
  QString needle;
  for (const QString& line : lines) {
    if (line.startsWith(QStringLiteral("Иванов"))) {
      needle = line;
      break;
    }
  }
  if (needle.isEmpty()) {
    state.SkipWithError("page 100 has no row text");
    return;
  }
  for (auto _ : state) {
    int found = 0;
    for (int page = 1; page <= view.PageCount(); ++page) found += view.SearchPage(page, needle, true);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found_pages"] = static_cast<double>(view.FoundPages().size());
  state.counters["first_found"] = view.FoundPages().empty() ? 0 : view.FoundPages().front();
}
BENCHMARK(BM_FindTextOnPage100)->Unit(benchmark::kMillisecond);

void BM_PageFileSave(benchmark::State& state) {
  PreparedPreview& p = Preview();
  const QString file = viewer::BenchFolder() + QStringLiteral("/preview.qrp");
  for (auto _ : state) report::SavePageFile(*p.report->QRPrinter(), file);
  state.counters["pages"] = p.report->QRPrinter()->PageCount();
  state.counters["file_KiB"] = static_cast<double>(QFile(file).size()) / 1024;
}
BENCHMARK(BM_PageFileSave)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PageFileLoad(benchmark::State& state) {
  PreparedPreview& p = Preview();
  const QString file = viewer::BenchFolder() + QStringLiteral("/preview_load.qrp");
  report::SavePageFile(*p.report->QRPrinter(), file);
  report::TQRPrinter pages;
  for (auto _ : state) report::LoadPageFile(pages, file);
  state.counters["pages"] = pages.PageCount();
}
BENCHMARK(BM_PageFileLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::reports
