// TQRCompositeReport: several reports printed as one stream of pages. Its
// OnAddReports event fills Reports before each run; each member's pages
// follow the previous member's in one printer object, and the members'
// own copies are ignored (the composite's printer settings count).
// Ownership: owned by a form or its creator; it does not own its members.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/report/qr_page_setup.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/component.h"

namespace tabulon::report {

class TQuickRep;

class TQRCompositeReport : public vcl::TComponent {
 public:
  explicit TQRCompositeReport(vcl::TComponent* owner);
  ~TQRCompositeReport() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TQRCompositeReport"); }

  // The members of the next run, in order; the same report may be listed
  // more than once.
  [[nodiscard]] std::vector<TQuickRep*>& Reports() { return reports_; }
  std::function<void(TQRCompositeReport& composite)> OnAddReports;

  [[nodiscard]] TQROptions& Options() { return options_; }
  [[nodiscard]] TQRPrinterSettings& PrinterSettings() { return printer_settings_; }
  [[nodiscard]] TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation o) { orientation_ = o; }
  [[nodiscard]] TQRPaperSize PaperSize() const { return paper_size_; }
  void SetPaperSize(TQRPaperSize size) { paper_size_ = size; }
  [[nodiscard]] const QString& ReportTitle() const { return report_title_; }
  void SetReportTitle(const QString& title) { report_title_ = title; }

  // Clears Reports, asks OnAddReports, then runs every member into one
  // printer object.
  void Prepare();
  void Print();
  void Preview();
  void PreviewModal();
  [[nodiscard]] TQRPrinter* QRPrinter() { return &printer_; }

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  std::vector<TQuickRep*> reports_;
  TQROptions options_;
  TQRPrinterSettings printer_settings_;
  TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
  TQRPaperSize paper_size_ = TQRPaperSize::A4;
  QString report_title_;
  TQRPrinter printer_;
};

}  // namespace tabulon::report
