// The further page writers on the benchmark's 10,000-row banded report
// (grouped on DATE, about 200 landscape pages): the prepared pages written
// once per iteration to each format, one benchmark a format, and to PDF
// for comparison.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "bench/support/report_workload.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "platform/reportfilters/report_filters.h"

namespace tabulon::reportfilters {
namespace {

// The report prepared once per process; its pages are what is written.
report::TQRPrinter& PreparedPages() {
  static std::unique_ptr<report::TQuickRep> report = [] {
    std::unique_ptr<report::TQuickRep> r =
        report::bench_workload::MakeReport(report::bench_workload::TenThousandRows(), QStringLiteral("DATE"));
    r->Prepare();
    return r;
  }();
  return *report->QRPrinter();
}

void BM_WritePages(benchmark::State& state) {
  const QString extension = ReportFilterExtensions().at(static_cast<int>(state.range(0)));
  state.SetLabel(extension.toStdString());
  report::TQRPrinter& pages = PreparedPages();
  for (auto _ : state) {
    QTemporaryDir dir;
    std::unique_ptr<report::TQRPagesFilter> filter =
        MakeReportFilter(extension, dir.filePath(QStringLiteral("report.") + extension.toLower()));
    filter->Export(pages);
  }
  state.counters["pages"] = pages.PageCount();
}
BENCHMARK(BM_WritePages)->DenseRange(0, 13)->Iterations(2)->Unit(benchmark::kMillisecond);

// The PDF the PS writer converts, for comparison.
void BM_WritePdfOfThePages(benchmark::State& state) {
  report::TQRPrinter& pages = PreparedPages();
  for (auto _ : state) {
    QTemporaryDir dir;
    report::WritePdf(pages, dir.filePath(QStringLiteral("report.pdf")));
  }
}
BENCHMARK(BM_WritePdfOfThePages)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::reportfilters
