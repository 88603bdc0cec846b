// The report editor on a report of 1,000 elements in 20 bands (50 each):
// SaveReport into the variant folder, RestoreReport onto the bare report
// (which creates every band and element) and the element list's lines.
// The element classes come interleaved, in blocks of one class, or all of
// one class.
#include <benchmark/benchmark.h>

#include <memory>

#include "reports/editor/forms/see_all_form.h"
#include "tests/reports/editor/variant_fixture.h"

namespace tabulon::reports {
namespace {

using testing::TempVariantFolder;
using testing::VariantHost;

constexpr int kBands = 20;
constexpr int kElementsPerBand = 50;
constexpr int kClasses = 6;

// How the element classes follow each other (the benchmark's argument).
enum ClassOrder : int64_t { kInterleaved = 0, kBlocks = 1, kAllLabels = 2 };

int ClassOf(ClassOrder order, int element) {
  switch (order) {
    case kInterleaved: return element % kClasses;
    case kBlocks: return element * kClasses / kElementsPerBand;
    default: return 0;
  }
}

std::unique_ptr<VariantHost> MakeBigReport(ClassOrder order) {
  auto host = std::make_unique<VariantHost>(testing::VariantHostOptions{.with_elements = false});
  for (int b = 0; b < kBands; ++b) {
    auto* band = host->Add<report::TQRBand>(QStringLiteral("Band%1").arg(b), host->report);
    band->SetBandType(b == 0 ? report::TQRBandType::rbTitle : report::TQRBandType::rbDetail);
    band->SetBounds(0, b * 60, 700, 60);
    for (int e = 0; e < kElementsPerBand; ++e) {
      const QString name = QStringLiteral("E%1_%2").arg(b).arg(e);
      report::TQRPrintable* element = nullptr;
      switch (ClassOf(order, e)) {
        case 0: {
          auto* label = host->Add<report::TQRLabel>(name, band);
          label->SetCaption(QStringLiteral("Подпись %1").arg(e));
          element = label;
          break;
        }
        case 1: {
          auto* expr = host->Add<report::TQRExpr>(name, band);
          expr->SetExpression(QStringLiteral("SUM(AMOUNT)"));
          element = expr;
          break;
        }
        case 2: element = host->Add<report::TQRDBText>(name, band); break;
        case 3: element = host->Add<report::TQRShape>(name, band); break;
        case 4: element = host->Add<report::TQRSysData>(name, band); break;
        default: element = host->Add<TREBarcode>(name, band); break;
      }
      element->SetBounds((e % 10) * 70, (e / 10) * 12, 64, 12);
    }
  }
  return host;
}

// The report, its bands and its elements among the form's components.
int CountReportComponents(const vcl::TComponent& owner) {
  int count = 0;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const vcl::TComponent* c = owner.Components(i);
    if (dynamic_cast<const report::TQuickRep*>(c) != nullptr ||
        dynamic_cast<const report::TQRCustomBand*>(c) != nullptr ||
        dynamic_cast<const report::TQRPrintable*>(c) != nullptr) {
      ++count;
    }
  }
  return count;
}

ClassOrder OrderOf(const benchmark::State& state) { return static_cast<ClassOrder>(state.range(0)); }

void BM_SaveReport(benchmark::State& state) {
  TempVariantFolder folder;
  const auto host = MakeBigReport(OrderOf(state));
  for (auto _ : state) host->editor->SaveReport();
}
BENCHMARK(BM_SaveReport)->Arg(kInterleaved)->Arg(kBlocks)->Arg(kAllLabels)->Unit(benchmark::kMillisecond);

void BM_RestoreReportOntoBareReport(benchmark::State& state) {
  TempVariantFolder folder;
  MakeBigReport(OrderOf(state))->editor->SaveReport();
  for (auto _ : state) {
    state.PauseTiming();
    auto bare = std::make_unique<VariantHost>(testing::VariantHostOptions{.with_elements = false});
    state.ResumeTiming();
    bare->editor->RestoreReport();
    state.PauseTiming();
    const int created = CountReportComponents(*bare->form);
    bare.reset();
    if (created != kBands * (kElementsPerBand + 1) + 1) {
      state.SkipWithError("not all created");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestoreReportOntoBareReport)
    ->Arg(kInterleaved)
    ->Arg(kBlocks)
    ->Arg(kAllLabels)
    ->Unit(benchmark::kMillisecond);

void BM_ElementList(benchmark::State& state) {
  const auto host = MakeBigReport(OrderOf(state));
  for (auto _ : state) {
    const QStringList lines = SeeAllLines(*host->editor);
    if (lines.size() != kBands * (kElementsPerBand + 1)) state.SkipWithError("lines missing");
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_ElementList)->Arg(kInterleaved)->Arg(kBlocks)->Arg(kAllLabels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::reports
