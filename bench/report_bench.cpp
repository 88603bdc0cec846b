// The banded report over the benchmark table: a data text per column, a
// group per DATE with SUM(R8) and COUNT in its footer and the summary, a
// page header and a page footer with the page number. 10,000 rows in DATE
// order prepared and written to PDF; all 1,000,000 rows in DATE order (time
// to page 1 and to the end, peak memory); and hostile orders of as many
// rows: every row on one DATE (one huge group) and every row its own group.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdlib>
#include <memory>

#include "bench/support/bench_table.h"
#include "bench/support/bench_table_file.h"
#include "bench/support/packet_workload.h"
#include "bench/support/peak_memory.h"
#include "bench/support/report_workload.h"
#include "platform/db/client_data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"

namespace tabulon::report {
namespace {

using bench_workload::MakeReport;
using bench_workload::MillionByDate;
using bench_workload::MillionOneDay;
using bench_workload::TenThousandRows;

// One full run per iteration: seconds to page 1 and to the end, pages, and
// the peak memory.
void RunBench(benchmark::State& state, db::TDataSet& ds, const QString& group_expression) {
  std::unique_ptr<TQuickRep> report = MakeReport(ds, group_expression);
  TQRPrinter* printer = report->QRPrinter();
  QElapsedTimer clock;
  double first_page = 0;
  QObject::connect(printer, &TQRPrinter::PageAvailable, [&](int page) {
    if (page == 1) first_page = clock.nsecsElapsed() / 1e9;
  });
  for (auto _ : state) {
    clock.start();
    report->Prepare();
    state.counters["page1_s"] = first_page;
    state.counters["total_s"] = clock.nsecsElapsed() / 1e9;
  }
  state.counters["pages"] = printer->PageCount();
  state.counters["rows"] = ds.RecordCount();
  state.counters["packed_MiB"] = static_cast<double>(printer->PackedSize()) / (1 << 20);
  state.counters["peak_MiB"] = static_cast<double>(bench::PeakKiB()) / 1024;
}

void BM_TenThousandRowsToPdf(benchmark::State& state) {
  db::TClientDataSet& ds = TenThousandRows();
  std::unique_ptr<TQuickRep> report = MakeReport(ds, QStringLiteral("DATE"));
  const QString file = viewer::BenchFolder() + QStringLiteral("/report.pdf");
  for (auto _ : state) {
    report->Prepare();
    WritePdf(*report->QRPrinter(), file);
  }
  state.counters["pages"] = report->QRPrinter()->PageCount();
  state.counters["pdf_KiB"] = static_cast<double>(QFile(file).size()) / 1024;
}
BENCHMARK(BM_TenThousandRowsToPdf)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same rows prepared only: what the PDF writing costs on top.
void BM_TenThousandRowsPrepared(benchmark::State& state) { RunBench(state, TenThousandRows(), QStringLiteral("DATE")); }
BENCHMARK(BM_TenThousandRowsPrepared)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MillionRowsByDate(benchmark::State& state) { RunBench(state, MillionByDate(), QStringLiteral("DATE")); }
BENCHMARK(BM_MillionRowsByDate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Hostile: one group of 1,000,000 rows.
void BM_MillionRowsOneGroup(benchmark::State& state) { RunBench(state, MillionOneDay(), QStringLiteral("DATE")); }
BENCHMARK(BM_MillionRowsOneGroup)->Iterations(1)->Unit(benchmark::kMillisecond);

// Hostile: every row its own group (STAMP differs row by row).
void BM_MillionRowsEachItsGroup(benchmark::State& state) { RunBench(state, MillionByDate(), QStringLiteral("STAMP")); }
BENCHMARK(BM_MillionRowsEachItsGroup)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::report
