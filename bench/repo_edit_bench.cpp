// The report editor's variant files on a report of 1,000 elements in 20
// bands (50 each, the element classes in turn): SaveReport into the
// variant folder, RestoreReport onto the bare report, which creates
// every band and element, and filling the element list's form.
#include <benchmark/benchmark.h>

#include <memory>

#include "reports/editor/forms/see_all_form.h"
#include "tests/reports/editor/variant_fixture.h"

namespace tabulon::reports {
namespace {

using testing::TempVariantFolder;
using testing::VariantHost;

// Builds one large report through the test host and times the editor's work on it. MakeBigReport
// gives each benchmark the same contents to save, restore or list. Where variant files are
// involved, the TempVariantFolder is created before any host and so outlives it.
constexpr int kBands = 20;
constexpr int kElementsPerBand = 50;

std::unique_ptr<VariantHost> MakeBigReport() {
  auto host = std::make_unique<VariantHost>(testing::VariantHostOptions{.with_elements = false});
  for (int b = 0; b < kBands; ++b) {
    auto* band = host->Add<report::TQRBand>(QStringLiteral("Band%1").arg(b), host->report);
    band->SetBandType(b == 0 ? report::TQRBandType::rbTitle : report::TQRBandType::rbDetail);
    band->SetBounds(0, b * 60, 700, 60);
    for (int e = 0; e < kElementsPerBand; ++e) {
      const QString name = QStringLiteral("E%1_%2").arg(b).arg(e);
      report::TQRPrintable* element = nullptr;
      // In a band of 50, remainders 0 and 1 come up nine times and 2 to 5 eight times.
      switch (e % 6) {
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
      // Ten columns by five rows: element 49 starts at 630, 48 and ends at 694, 60, just inside
      // the 700 by 60 band.
      element->SetBounds((e % 10) * 70, (e / 10) * 12, 64, 12);
    }
  }
  return host;
}

void BM_SaveReport(benchmark::State& state) {
  TempVariantFolder folder;
  const auto host = MakeBigReport();
  for (auto _ : state) host->editor->SaveReport();
}
BENCHMARK(BM_SaveReport)->Unit(benchmark::kMillisecond);

void BM_RestoreReportOntoBareReport(benchmark::State& state) {
  TempVariantFolder folder;
  // The big host is a temporary destroyed at the end of this statement, so the loop has only what
  // SaveReport stored.
  MakeBigReport()->editor->SaveReport();
  for (auto _ : state) {
    state.PauseTiming();
    // A new host each pass, built and freed with the clock stopped, so that every restore has all
    // the components to create.
    auto bare = std::make_unique<VariantHost>(testing::VariantHostOptions{.with_elements = false});
    state.ResumeTiming();
    bare->editor->RestoreReport();
    state.PauseTiming();
    // 20 bands of 51 components (the band and its 50 elements) make 1,020; with 2 more on the
    // form, 1,022.
    if (bare->form->ComponentCount() != 2 + kBands * (kElementsPerBand + 1)) state.SkipWithError("not all created");
    bare.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestoreReportOntoBareReport)->Unit(benchmark::kMillisecond);

void BM_ElementList(benchmark::State& state) {
  const auto host = MakeBigReport();
  TSeeAllForm form(nullptr);
  form.ThEditor = host->editor;
  for (auto _ : state) form.FillList();
  // Expects 1,020 lines: one per band and one per element.
  if (SeeAllLines(*host->editor).size() != kBands * (kElementsPerBand + 1)) state.SkipWithError("lines missing");
}
BENCHMARK(BM_ElementList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::reports
