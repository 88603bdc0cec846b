// The second engine's report over the banded report benchmark's 10,000
// rows: the same bands as a ".FR3" (page header, a group per DATE, a memo
// per column, group footer, summary, page footer with the page number)
// read from its file text, prepared and written to PDF, to every other
// file type of the export filters, and printed to the PDF seam; and a
// ".FR3" of 500 objects saved and loaded.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <memory>

#include "bench/support/bench_table_file.h"
#include "bench/support/report_workload.h"
#include "platform/frx/frx_data_sets.h"
#include "platform/frx/frx_export.h"
#include "platform/frx/frx_format.h"
#include "platform/frx/frx_report.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/reportfilters/report_filters.h"

namespace tabulon::frx {
namespace {

TfrxObject Memo(const QString& text, double left, double width) {
  TfrxObject memo;
  memo.Name = QStringLiteral("Memo");
  memo.Bounds = QRectF(left, 0, width, 17);
  memo.Text = text;
  memo.WordWrap = false;
  return memo;
}

TfrxBand Band(TfrxBandKind kind, double height, std::vector<TfrxObject> objects) {
  TfrxBand band;
  band.Kind = kind;
  band.Name = BandClassName(kind);
  band.Height = height;
  band.Objects = std::move(objects);
  return band;
}

// The benchmark report as ".FR3" bytes.
QByteArray BenchReportFile() {
  TfrxReportModel model;
  model.Title = QStringLiteral("Benchmark table");
  model.DataSets.push_back(QStringLiteral("frDS"));
  TfrxPage page;
  page.Landscape = true;
  page.Bands.push_back(Band(TfrxBandKind::PageHeader, 20, {Memo(QStringLiteral("Benchmark table"), 0, 300)}));
  TfrxBand group = Band(TfrxBandKind::GroupHeader, 20, {Memo(QStringLiteral("[frDS.\"DATE\"]"), 0, 150)});
  group.Condition = QStringLiteral("frDS.\"DATE\"");
  page.Bands.push_back(group);
  std::vector<TfrxObject> columns;
  for (int i = 0; i < 8; ++i) {
    columns.push_back(Memo(
        QStringLiteral("[frDS.\"%1\"]").arg(QString::fromLatin1(report::bench_workload::kColumns[i])), i * 125, 120));
  }
  TfrxBand data = Band(TfrxBandKind::MasterData, 17, columns);
  data.DataSet = QStringLiteral("frDS");
  page.Bands.push_back(data);
  page.Bands.push_back(Band(TfrxBandKind::GroupFooter, 20, {Memo(QStringLiteral("End of [frDS.DATE]"), 0, 300)}));
  page.Bands.push_back(Band(TfrxBandKind::ReportSummary, 20, {Memo(QStringLiteral("[Line] rows"), 0, 300)}));
  page.Bands.push_back(Band(TfrxBandKind::PageFooter, 20, {Memo(QStringLiteral("Page [Page]"), 0, 150)}));
  model.Pages.push_back(page);
  return WriteFr3(model);
}

// The report read from its file text, its "frDS" on the 10,000 rows.
struct BenchReport {
  TfrxDBDataset link{nullptr};
  TfrxReport report{nullptr};
  BenchReport() {
    link.UserName = QStringLiteral("frDS");
    link.SetDataSet(&report::bench_workload::TenThousandRows());
    report.AddDataSet(&link);
    report.AddEnabledDataSet(&link);
    report.EngineOptions.SilentMode = TfrxSilentMode::simReRaise;
    report.Model() = ReadFr3(BenchReportFile());
  }
};

void ExportTo(benchmark::State& state, const QString& extension) {
  BenchReport bench;
  const QString folder = viewer::BenchFolder() + QStringLiteral("/frx_export");
  QDir().mkpath(folder);
  TfrxCustomExportFilter filter(nullptr, QStringLiteral("TfrxExport"), extension);
  filter.FileName = folder + QStringLiteral("/report.") + extension.toLower();
  for (auto _ : state) {
    bench.report.Model() = ReadFr3(BenchReportFile());
    if (!bench.report.PrepareReport() || !bench.report.Export(filter)) state.SkipWithError("export failed");
  }
  state.counters["pages"] = bench.report.PreparedPages()->PageCount();
  state.counters["file_KiB"] = static_cast<double>(QFile(filter.FileName).size()) / 1024;
  // Picture types write a file a page: hundreds of megabytes not kept.
  QDir(folder).removeRecursively();
}

void BM_Fr3TenThousandRowsPrepared(benchmark::State& state) {
  BenchReport bench;
  for (auto _ : state) {
    bench.report.Model() = ReadFr3(BenchReportFile());
    if (!bench.report.PrepareReport()) state.SkipWithError("prepare failed");
  }
  state.counters["pages"] = bench.report.PreparedPages()->PageCount();
}
BENCHMARK(BM_Fr3TenThousandRowsPrepared)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Fr3TenThousandRowsToPdf(benchmark::State& state) { ExportTo(state, QStringLiteral("PDF")); }
BENCHMARK(BM_Fr3TenThousandRowsToPdf)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Fr3PrintToPdfSeam(benchmark::State& state) {
  const QString folder = viewer::BenchFolder() + QStringLiteral("/frx_print");
  QDir(folder).removeRecursively();
  qputenv("TABULON_PRINT_TO_PDF", folder.toUtf8());
  qputenv("TABULON_PRINTERS", "Bench printer");
  report::QRPrinters().Refresh();
  BenchReport bench;
  bench.report.PrintOptions.ShowDialog = false;
  for (auto _ : state) {
    bench.report.Model() = ReadFr3(BenchReportFile());
    if (!bench.report.PrepareReport() || !bench.report.Print()) state.SkipWithError("print failed");
  }
  qunsetenv("TABULON_PRINT_TO_PDF");
  qunsetenv("TABULON_PRINTERS");
  report::QRPrinters().Refresh();
  state.counters["pages"] = bench.report.PreparedPages()->PageCount();
}
BENCHMARK(BM_Fr3PrintToPdfSeam)->Iterations(3)->Unit(benchmark::kMillisecond);

// A ".FR3" of 500 objects (10 bands of 50 memos) saved to a file and
// loaded again.
void BM_Fr3FiveHundredObjectsSaveLoad(benchmark::State& state) {
  TfrxReport report(nullptr);
  TfrxPage& page = report.Model().Pages.front();
  for (int b = 0; b < 10; ++b) {
    std::vector<TfrxObject> objects;
    for (int o = 0; o < 50; ++o) {
      objects.push_back(Memo(QStringLiteral("Memo %1: [frDS.\"S30\"] and [Page]").arg(b * 50 + o), o * 10, 100));
    }
    page.Bands.push_back(Band(TfrxBandKind::MasterData, 20, objects));
  }
  const QString file = viewer::BenchFolder() + QStringLiteral("/objects.fr3");
  TfrxReport loaded(nullptr);
  for (auto _ : state) {
    report.SaveToFile(file);
    loaded.LoadFromFile(file);
  }
  state.counters["file_KiB"] = static_cast<double>(QFile(file).size()) / 1024;
}
BENCHMARK(BM_Fr3FiveHundredObjectsSaveLoad)->Iterations(20)->Unit(benchmark::kMillisecond);

// Every other file type: the report filters' library, then the banded
// engine's own types the second engine's filters name.
const bool kFormatsRegistered = [] {
  QStringList extensions = reportfilters::ReportFilterExtensions();
  for (const char* own : {"CSV", "TXT", "XLS", "HTML", "BMP", "PNG", "JPEG", "TIFF", "RTF"}) {
    if (!extensions.contains(QLatin1String(own))) extensions << QString::fromLatin1(own);
  }
  for (const QString& extension : extensions) {
    if (extension == QLatin1String("PDF")) continue;
    benchmark::RegisterBenchmark(("BM_Fr3TenThousandRowsTo/" + extension).toStdString().c_str(),
                                 [extension](benchmark::State& state) { ExportTo(state, extension); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace tabulon::frx
