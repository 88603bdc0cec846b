// The report designer on a report of 1,000 elements (ten bands of 100
// labels): one mouse step moving 200 selected elements, repaint included,
// a rubber band selecting them all, and the first Edit until the designer
// is shown and painted.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "tests/reports/designer/designer_fixture.h"

namespace tabulon::reports {
namespace {

using testing::DesignerHost;

constexpr int kBands = 10;
constexpr int kPerBand = 100;

// The fixture's host with 1,000 more labels, 10 x 10 on each band.
std::unique_ptr<DesignerHost> MakeBigHost() {
  auto host = std::make_unique<DesignerHost>();
  for (int b = 0; b < kBands; ++b) {
    auto* band = host->Add<report::TQRBand>(QStringLiteral("Band%1").arg(b), host->report);
    band->SetBounds(0, 250 + b * 85, 700, 80);
    for (int e = 0; e < kPerBand; ++e) {
      auto* label = host->Add<report::TQRLabel>(QStringLiteral("L%1_%2").arg(b).arg(e), band);
      label->SetAutoSize(false);
      label->SetCaption(QStringLiteral("Text %1").arg(e));
      label->SetBounds((e % 10) * 68 + 2, (e / 10) * 8, 64, 7);
    }
  }
  return host;
}

void BM_MoveStepOf200Selected(benchmark::State& state) {
  auto host = MakeBigHost();
  auto* first = dynamic_cast<report::TQRLabel*>(host->form->FindComponent(QStringLiteral("L0_0")));
  host->Run([&] {
    host->designer->BeginSelectionBatch();
    for (int b = 0; b < 2; ++b) {
      for (int e = 0; e < kPerBand; ++e) {
        auto* label = host->form->FindComponent(QStringLiteral("L%1_%2").arg(b).arg(e));
        host->designer->FSelectedList.Add(dynamic_cast<vcl::TCustomControl*>(label));
      }
    }
    host->designer->EndSelectionBatch();
    const QPoint anchor = first->mapTo(host->report, QPoint(10, 3));
    host->Press(anchor);
    QApplication::processEvents();
    if (host->designer->FSelectedList.Count() != 2 * kPerBand ||
        host->designer->GetFrameStyle() != TFrameStyle::fsMove) {
      state.SkipWithError("the press did not start moving the selection");
    }
    int step = 0;
    for (auto _ : state) {
      // Back and forth by one grid step.
      host->Move(anchor + QPoint((step++ % 2) == 0 ? 5 : 0, 0));
      QApplication::processEvents();
    }
    host->Release(anchor);
  });
}
BENCHMARK(BM_MoveStepOf200Selected)->Unit(benchmark::kMillisecond);

// A rubber band over the whole report: 1,002 elements selected (handles
// made for each), then cleared by a click on the bare report.
void BM_RubberBandOverAll(benchmark::State& state) {
  auto host = MakeBigHost();
  host->Run([&] {
    for (auto _ : state) {
      host->Drag(QPoint(1, 1), QPoint(780, 1110), Qt::ControlModifier);
      state.PauseTiming();
      if (host->designer->FSelectedList.Count() != kBands * kPerBand + 2) state.SkipWithError("not all selected");
      QApplication::processEvents();
      host->Click(QPoint(790, 1115));
      QApplication::processEvents();
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_RubberBandOverAll)->Unit(benchmark::kMillisecond);

void BM_FirstEdit(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto host = MakeBigHost();
    state.ResumeTiming();
    host->Run([&] { host->form->repaint(); });
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tabulon::reports
