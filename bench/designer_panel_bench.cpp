// The designer's tool window on a report of 1,000 elements in 20 bands:
// select all (from nothing to the bands, then from the bands to every
// element, and from every element selected in reverse order) and loading a
// selection of 500 elements into the controls. Elements are all of one
// class, of six classes interleaved, or selected in reverse order.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "tests/reports/editor/variant_fixture.h"

namespace tabulon::reports {
namespace {

using testing::VariantHost;

constexpr int kBands = 20;
constexpr int kElementsPerBand = 50;
// Must match the switch in MakeBench, whose default branch takes the last kind, 5.
constexpr int kClasses = 6;

// The benchmark's argument.
enum Order : int64_t { kAllLabels = 0, kInterleaved = 1, kReversed = 2 };

// The config folder is declared first so that it outlives the host. The designer, the panel and
// the elements are plain pointers to objects reached through the host, not owned here.
struct Bench {
  QTemporaryDir config;
  std::unique_ptr<VariantHost> host;
  TRepoDesigner* designer = nullptr;
  TQREditPanelForm* panel = nullptr;
  std::vector<vcl::TCustomControl*> elements;  // in creation order
  // The selection holds pointers to the host's controls, so it is emptied while they still exist.
  // The designer is null if MakeBench did not get as far as setting it.
  ~Bench() {
    if (designer != nullptr) designer->FSelectedList.Clear();
    host.reset();
  }
};

std::unique_ptr<Bench> MakeBench(Order order) {
  auto b = std::make_unique<Bench>();
  // Set before the host is made, so that a lookup of this variable during its construction already
  // finds the temporary folder. It holds for the whole process and is not restored; the next
  // MakeBench overwrites it.
  qputenv("XDG_CONFIG_HOME", b->config.path().toUtf8());
  // The host starts without its own elements, because BM_SelectAll counts only the bands and
  // elements added below.
  b->host = std::make_unique<VariantHost>(testing::VariantHostOptions{.with_elements = false});
  VariantHost& h = *b->host;
  h.report->SetBounds(0, 0, 800, kBands * 60);
  for (int band_index = 0; band_index < kBands; ++band_index) {
    auto* band = h.Add<report::TQRBand>(QStringLiteral("Band%1").arg(band_index), h.report);
    band->SetBandType(report::TQRBandType::rbDetail);
    band->SetBounds(0, band_index * 60, 700, 60);
    for (int e = 0; e < kElementsPerBand; ++e) {
      const QString name = QStringLiteral("E%1_%2").arg(band_index).arg(e);
      // Interleaved gives each band nine elements of kinds 0 and 1 and eight of each other kind.
      // The other two orders use labels only; kReversed differs just in how the benchmarks select
      // them.
      const int kind = order == kInterleaved ? e % kClasses : 0;
      report::TQRPrintable* element = nullptr;
      switch (kind) {
        case 0: element = h.Add<report::TQRLabel>(name, band); break;
        case 1: element = h.Add<report::TQRExpr>(name, band); break;
        case 2: element = h.Add<report::TQRDBText>(name, band); break;
        case 3: element = h.Add<report::TQRShape>(name, band); break;
        case 4: element = h.Add<report::TQRSysData>(name, band); break;
        default: element = h.Add<TREBarcode>(name, band); break;
      }
      // Ten across and five down fill the band's height of 60 exactly: e = 37 lands at x = 490, y
      // = 36.
      element->SetBounds((e % 10) * 70, (e / 10) * 12, 64, 12);
      b->elements.push_back(element);
    }
  }
  b->designer = &TRepoDesigner::Of(*h.editor);
  b->panel = &b->designer->PanelForm();
  return b;
}

Order OrderOf(const benchmark::State& state) { return static_cast<Order>(state.range(0)); }

void BM_SelectAll(benchmark::State& state) {
  const auto b = MakeBench(OrderOf(state));
  TSELECTEDList& list = b->designer->FSelectedList;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    if (OrderOf(state) == kReversed) {
      // Adds the elements without their bands, last one first, while the timer is paused.
      for (auto it = b->elements.rbegin(); it != b->elements.rend(); ++it) list.Add(*it);
    }
    state.ResumeTiming();
    b->panel->N19Click();                                   // from nothing: the bands
    if (OrderOf(state) != kReversed) b->panel->N19Click();  // from the bands: every element
    state.PauseTiming();
    // Two clicks from nothing must give the bands as well, 20 * 51 = 1,020. The reversed case
    // starts with the 1,000 elements and must still hold 1,000 after its single click.
    const int expected = OrderOf(state) == kReversed ? kBands * kElementsPerBand : kBands * (kElementsPerBand + 1);
    if (list.Count() != expected) {
      state.SkipWithError("wrong selection");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAll)->Arg(kAllLabels)->Arg(kInterleaved)->Arg(kReversed)->Unit(benchmark::kMillisecond);

void BM_SetEditorButtons500(benchmark::State& state) {
  const auto b = MakeBench(OrderOf(state));
  TSELECTEDList& list = b->designer->FSelectedList;
  list.Clear();
  if (OrderOf(state) == kReversed) {
    // Takes elements 999 down to 500, the last ten bands; the other branch takes 0 to 499, the
    // first ten.
    for (int i = 0; i < 500; ++i) list.Add(b->elements[b->elements.size() - 1 - static_cast<size_t>(i)]);
  } else {
    for (int i = 0; i < 500; ++i) list.Add(b->elements[static_cast<size_t>(i)]);
  }
  // The selection is built once, outside the timing, and the loop itself leaves it alone, so the
  // time is that of SetEditorButtons.
  for (auto _ : state) b->panel->SetEditorButtons();
}
BENCHMARK(BM_SetEditorButtons500)->Arg(kAllLabels)->Arg(kInterleaved)->Arg(kReversed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::reports
