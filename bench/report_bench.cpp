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
#include "platform/db/client_data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"

namespace tabulon::report {
namespace {

namespace e = tabulon::engine;

constexpr const char* kColumns[] = {"I4", "I8", "R8", "S30", "DATE", "STAMP", "BCD", "BOOL"};

// The first `rows` rows of the benchmark table's shape with the dates
// ascending, ten rows a day.
SAFEARRAY* DateOrderedPacket(int rows) {
  ComPtr<e::DSDATAPACKET> w = ::MakeObject<e::DSDATAPACKET>();
  e::Must(w->BeginPacket(0, 8));
  e::WriteBenchColumns(w.Get());
  e::Must(w->PutOptParam(1, nullptr, 0, 0, nullptr));
  const uint8_t bcd[] = {10, 2, 0x00, 0x00, 0x12, 0x34, 0x56};
  char text[64];
  for (int i = 0; i < rows; ++i) {
    const int n = std::snprintf(text, sizeof text, "Иванов %06d", i);
    e::WriteBenchRow(w.Get(),
                     {i, static_cast<int64_t>(i) * 1000003, i * 0.25, std::string_view(text, static_cast<size_t>(n)),
                      e::kBenchFirstDate + i / 10, 6.3e13 + i, bcd, true});
  }
  SAFEARRAY* packet = nullptr;
  e::Must(w->FinishPacket(&packet));
  return packet;
}

// A dataset of the packet, ordered by `index_field` when one is named.
std::unique_ptr<db::TClientDataSet> DataSetOf(SAFEARRAY* packet, const char* index_field) {
  viewer::BenchTableFile();  // registers the engine
  auto ds = std::make_unique<db::TClientDataSet>();
  ds->SetData(packet);
  if (index_field != nullptr) {
    ds->AddIndex(QStringLiteral("ORDER"), QString::fromLatin1(index_field));
    ds->SetIndexName(QStringLiteral("ORDER"));
  }
  return ds;
}

db::TClientDataSet& TenThousandRows() {
  static db::TClientDataSet* ds = DataSetOf(DateOrderedPacket(10000), nullptr).release();
  return *ds;
}

// The table in DATE order, once per process.
db::TClientDataSet& MillionByDate() {
  static db::TClientDataSet* ds = DataSetOf(e::BenchTable(), "DATE").release();
  return *ds;
}

db::TClientDataSet& MillionOneDay() {
  static db::TClientDataSet* ds = DataSetOf(e::BenchTable(e::BenchDates::kOneDay), nullptr).release();
  return *ds;
}

// The report over `ds`, grouped on `group_expression`.
std::unique_ptr<TQuickRep> MakeReport(db::TDataSet& ds, const QString& group_expression) {
  auto report = std::make_unique<TQuickRep>(nullptr);
  report->Page().SetOrientation(TPrinterOrientation::poLandscape);
  report->SetDataSet(&ds);
  auto band = [&report](TQRCustomBand* b, TQRBandType type, int height) {
    b->SetParent(report.get());
    if (type != TQRBandType::rbGroupHeader) b->SetBandType(type);
    b->SetBounds(0, 0, 1000, height);
    return b;
  };
  auto text = [&report, &ds](TQRCustomBand* b, const char* field, int left) {
    auto* t = new TQRDBText(report.get());
    t->SetParent(b);
    t->SetDataSet(&ds);
    t->SetDataField(QString::fromLatin1(field));
    t->SetAutoSize(false);
    t->SetBounds(left, 0, 120, 17);
  };
  auto expr = [&report](TQRCustomBand* b, const char* expression, int left, bool reset) {
    auto* x = new TQRExpr(report.get());
    x->SetParent(b);
    x->SetExpression(QString::fromLatin1(expression));
    x->SetResetAfterPrint(reset);
    x->SetAutoSize(false);
    x->SetBounds(left, 0, 150, 17);
  };
  TQRCustomBand* header = band(new TQRBand(report.get()), TQRBandType::rbPageHeader, 20);
  auto* caption = new TQRLabel(report.get());
  caption->SetParent(header);
  caption->SetCaption(QStringLiteral("Benchmark table"));
  auto* group = new TQRGroup(report.get());
  band(group, TQRBandType::rbGroupHeader, 20);
  group->SetExpression(group_expression);
  text(group, "DATE", 0);
  TQRCustomBand* detail = band(new TQRBand(report.get()), TQRBandType::rbDetail, 17);
  for (int i = 0; i < 8; ++i) text(detail, kColumns[i], i * 125);
  TQRCustomBand* footer = band(new TQRBand(report.get()), TQRBandType::rbGroupFooter, 20);
  group->SetFooterBand(footer);
  expr(footer, "SUM(R8)", 0, true);
  expr(footer, "COUNT", 200, true);
  TQRCustomBand* summary = band(new TQRBand(report.get()), TQRBandType::rbSummary, 20);
  expr(summary, "SUM(R8)", 0, false);
  expr(summary, "COUNT", 200, false);
  TQRCustomBand* page_footer = band(new TQRBand(report.get()), TQRBandType::rbPageFooter, 20);
  auto* page = new TQRSysData(report.get());
  page->SetParent(page_footer);
  page->SetData(TQRSysDataType::qrsPageNumber);
  return report;
}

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
