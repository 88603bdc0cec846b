// Benchmarks of barcode symbols in report pages: 10,000 records, an EAN-13
// symbol with its add-on per detail row, prepared and written to PDF.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "reports/barcode/re_barcode.h"

namespace tabulon::reports {
namespace {

// Times the whole path from a report definition to a PDF on disk. One in-memory dataset is filled
// on first use and shared by the iterations, while the report, its band and its symbol are built
// anew inside the timed loop, so their construction counts in the result. The PDF goes to the same
// path in a temporary folder each time.
constexpr int kRows = 10000;

// CODE 0..9999 and QTY 1..99, once per process.
db::TClientDataSet& BarcodeRows() {
  // Held by pointer and not deleted, so no destructor runs for it at process exit.
  static db::TClientDataSet* ds = [] {
    db::RegisterEngineEntry(&DllGetClassObject);
    auto* data = new db::TClientDataSet(nullptr);
    data->FieldDefs().Add(QStringLiteral("CODE"), db::TFieldType::ftInteger, 0);
    data->FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger, 0);
    data->CreateDataSet();
    data->SetLogChanges(false);
    for (int i = 0; i < kRows; ++i) {
      data->Append();
      data->FieldByName(QStringLiteral("CODE")).SetAsInteger(i);
      // Wraps after 99 and skips zero: row 98 gets 99, row 99 gets 1.
      data->FieldByName(QStringLiteral("QTY")).SetAsInteger(i % 99 + 1);
      data->Post();
    }
    return data;
  }();
  return *ds;
}

void BM_TenThousandEan13ToPdf(benchmark::State& state) {
  db::TClientDataSet& data = BarcodeRows();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("barcodes.pdf"));
  int pages = 0;
  for (auto _ : state) {
    data.First();
    report::TQuickRep report(nullptr);
    report.Page().SetPaperSize(report::TQRPaperSize::A4);
    report.SetDataSet(&data);
    auto* detail = new report::TQRBand(&report);
    detail->SetParent(&report);
    detail->SetBandType(report::TQRBandType::rbDetail);
    detail->SetBounds(0, 0, 600, 60);
    auto* symbol = new TREBarcode(&report);
    symbol->SetParent(detail);
    // Lies inside the 600 by 60 band: 10 to 230 across, 5 to 55 down.
    symbol->SetBounds(10, 5, 220, 50);
    symbol->SetValue(QStringLiteral("CODE"));
    symbol->SetSupplementalValue(QStringLiteral("QTY"));
    symbol->SetNullsBefore(true);
    report.Prepare();
    report::WritePdf(*report.QRPrinter(), file);
    pages = report.QRPrinter()->PageCount();
  }
  state.counters["pages"] = pages;
  // Read while `dir` is alive, since its destructor removes the folder with the file.
  state.counters["pdf_bytes"] = static_cast<double>(QFile(file).size());
}
BENCHMARK(BM_TenThousandEan13ToPdf)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::reports
