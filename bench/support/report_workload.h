// The report benchmarks' workload: the benchmark table's shape with dates
// ascending (ten rows a day) as a client dataset, and the banded report
// over it (a data text per column, a group per DATE with SUM(R8) and COUNT
// in its footer and the summary, page header and footer). Header-only;
// datasets made once per process live until it ends. GUI thread.
#pragma once

#include <cstdio>
#include <memory>

#include "bench/support/bench_table.h"
#include "bench/support/bench_table_file.h"
#include "bench/support/packet_workload.h"
#include "platform/db/client_data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"

namespace tabulon::report::bench_workload {

namespace e = tabulon::engine;

inline constexpr const char* kColumns[] = {"I4", "I8", "R8", "S30", "DATE", "STAMP", "BCD", "BOOL"};

// The first `rows` rows of the benchmark table's shape with the dates
// ascending, ten rows a day.
inline SAFEARRAY* DateOrderedPacket(int rows) {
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
inline std::unique_ptr<db::TClientDataSet> DataSetOf(SAFEARRAY* packet, const char* index_field) {
  viewer::BenchTableFile();  // registers the engine
  auto ds = std::make_unique<db::TClientDataSet>();
  ds->SetData(packet);
  if (index_field != nullptr) {
    ds->AddIndex(QStringLiteral("ORDER"), QString::fromLatin1(index_field));
    ds->SetIndexName(QStringLiteral("ORDER"));
  }
  return ds;
}

inline db::TClientDataSet& TenThousandRows() {
  static db::TClientDataSet* ds = DataSetOf(DateOrderedPacket(10000), nullptr).release();
  return *ds;
}

// The table in DATE order, once per process.
inline db::TClientDataSet& MillionByDate() {
  static db::TClientDataSet* ds = DataSetOf(e::BenchTable(), "DATE").release();
  return *ds;
}

inline db::TClientDataSet& MillionOneDay() {
  static db::TClientDataSet* ds = DataSetOf(e::BenchTable(e::BenchDates::kOneDay), nullptr).release();
  return *ds;
}

// The report over `ds`, grouped on `group_expression`.
inline std::unique_ptr<TQuickRep> MakeReport(db::TDataSet& ds, const QString& group_expression) {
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

}  // namespace tabulon::report::bench_workload
