// The report's printer set-up dialog: the system's print dialog (run
// through the modal seam, so tests answer it) started from printer
// settings and read back into them: printer, paper source (bin), collation,
// colour, quality, copies, duplex and the page range. GUI thread only.
#pragma once

#include <QPrintDialog>

#include "platform/report/qr_page_setup.h"

class QWidget;

namespace tabulon::reports {

// The system's print dialog on a printer set up from the settings; on OK
// the choice is read from that printer, unless a choice was given with
// Choose (for a printer the system's dialog cannot list, such as the
// engine's TABULON_PRINTERS names).
class TPrinterSetupDialog : public QPrintDialog {
  Q_OBJECT

 public:
  TPrinterSetupDialog(QPrinter* printer, const report::TQRPrinterSettings& settings, QWidget* parent);
  [[nodiscard]] const report::TQRPrinterSettings& Choice() const { return choice_; }
  void Choose(const report::TQRPrinterSettings& choice);
  void done(int result) override;

 private:
  report::TQRPrinterSettings choice_;
  bool chosen_ = false;
};

// Runs the dialog over `settings`; false when cancelled (then `settings`
// is unchanged).
[[nodiscard]] bool RunPrinterSetupDialog(QWidget* parent, report::TQRPrinterSettings& settings);

}  // namespace tabulon::reports
