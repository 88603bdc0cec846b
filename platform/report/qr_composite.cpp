// TQRCompositeReport: its members' pages run one after another into the
// composite's printer object, each member from a new page, with the
// composite's printer settings, orientation and paper.
#include "platform/report/qr_composite.h"

#include <algorithm>

#include "platform/report/qr_design.h"
#include "platform/report/qr_layout.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"

namespace tabulon::report {

TQRCompositeReport::TQRCompositeReport(vcl::TComponent* owner) : vcl::TComponent(owner) {
  printer_.SetParentReport(this);
}

TQRCompositeReport::~TQRCompositeReport() {
  for (TQuickRep* report : reports_) report->RemoveFreeNotification(this);
}

void TQRCompositeReport::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove) return;
  reports_.erase(std::remove_if(reports_.begin(), reports_.end(),
                                [component](TQuickRep* r) { return static_cast<vcl::TComponent*>(r) == component; }),
                 reports_.end());
}

void TQRCompositeReport::Prepare() {
  for (TQuickRep* report : reports_) report->RemoveFreeNotification(this);
  reports_.clear();
  if (OnAddReports) OnAddReports(*this);
  // A member destroyed while it is listed leaves the list.
  for (TQuickRep* report : reports_) report->FreeNotification(this);

  printer_.BeginDoc();
  printer_.SetTitle(report_title_);
  printer_.SetOrientation(orientation_);
  printer_.SetPaperSize(paper_size_);
  if (paper_size_ != TQRPaperSize::Custom) printer_.SetPaperMM(PaperSizeMM(paper_size_));
  printer_.PrinterSettings() = printer_settings_;
  // The members run into this printer object; each keeps its own pages'
  // size, and the copies of the members play no part.
  const std::vector<TQuickRep*> members = reports_;
  try {
    for (TQuickRep* report : members) {
      if (printer_.Cancelled()) break;
      if (std::find(reports_.begin(), reports_.end(), report) == reports_.end()) continue;  // destroyed meanwhile
      (void)RunReportLayout(*report, printer_, TQRLayoutOptions{true, nullptr});
    }
  } catch (...) {
    // A member's handler failed: the document ends, so no preview waits on it.
    printer_.EndDoc();
    throw;
  }
  printer_.EndDoc();
}

void TQRCompositeReport::Print() {
  Prepare();
  TQRPrintJob job = JobOf(printer_);
  const int index = printer_settings_.PrinterIndex;
  job.PrinterName = index >= 0 ? QRPrinters().PrinterName(index) : QString();
  PrintPages(printer_, job);
}

void TQRCompositeReport::Preview() {
  std::unique_ptr<TQRPreviewInterface> preview = CreatePreviewInterface();
  if (preview) {
    printer_.BeginDoc();
    (void)preview->Show(&printer_);
  }
  Prepare();
}

void TQRCompositeReport::PreviewModal() {
  std::unique_ptr<TQRPreviewInterface> preview = CreatePreviewInterface();
  if (!preview) {
    Prepare();
    return;
  }
  printer_.BeginDoc();
  // The composite is no Qt object: the run is started from the window's
  // loop by a timer on the printer object.
  design::RunInEventLoop(&printer_, [this] { Prepare(); });
  (void)preview->ShowModal(&printer_);
}

}  // namespace tabulon::report
