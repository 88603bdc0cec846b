// Running a report: preparing its pages into its printer object, printing
// them with the report's printer settings, previewing them in the
// registered preview window (shown first, so page 1 appears while the rest
// is prepared) and preparing for an export filter.
#include <QPointer>

#include "platform/report/qr_design.h"
#include "platform/report/qr_layout.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"

namespace tabulon::report {
namespace {

// The job of a report's prepared pages: its printer chosen by PrinterIndex
// (the default printer for -1 or an index not listed).
TQRPrintJob ReportJob(const TQuickRep& report, TQRPrinter& printer) {
  TQRPrintJob job = JobOf(printer);
  const int index = report.PrinterSettings().PrinterIndex;
  job.PrinterName = index >= 0 ? QRPrinters().PrinterName(index) : QString();
  return job;
}

}  // namespace

void TQuickRep::Prepare() {
  TQRPrinter& printer = *QRPrinter();
  TQRLayoutOptions options{false, export_filter_};
  // A refused run leaves no document open for a preview already shown.
  if (!RunReportLayout(*this, printer, options) && printer.Status() == TQRPrinterStatus::mpBusy) printer.EndDoc();
}

void TQuickRep::Print() {
  TQRPrinter& printer = *QRPrinter();
  TQRLayoutOptions options{false, export_filter_};
  if (!RunReportLayout(*this, printer, options)) return;
  PrintPages(printer, ReportJob(*this, printer));
  if (AfterPrint) AfterPrint(*this);
}

void TQuickRep::Preview() {
  TQRPrinter& printer = *QRPrinter();
  std::unique_ptr<TQRPreviewInterface> preview = CreatePreviewInterface();
  if (preview) {
    // The window opens on the run's first pages; the run pumps events
    // between pages so it shows them as they come.
    printer.BeginDoc();
    (void)preview->Show(&printer);
  }
  Prepare();
  if (AfterPrint) AfterPrint(*this);
}

void TQuickRep::PreviewModal() {
  TQRPrinter& printer = *QRPrinter();
  std::unique_ptr<TQRPreviewInterface> preview = CreatePreviewInterface();
  if (!preview) {
    Prepare();
    if (AfterPrint) AfterPrint(*this);
    return;
  }
  // The run starts from the modal window's own event loop.
  printer.BeginDoc();
  QPointer<TQuickRep> self(this);
  design::RunInEventLoop(this, [self] {
    if (self) self->Prepare();
  });
  (void)preview->ShowModal(&printer);
  if (AfterPrint) AfterPrint(*this);
}

void TQuickRep::ExportToFilter(TQRExportFilter* filter) {
  TQRExportFilter* previous = export_filter_;
  export_filter_ = filter;
  try {
    Prepare();
  } catch (...) {
    export_filter_ = previous;
    throw;
  }
  export_filter_ = previous;
}

}  // namespace tabulon::report
