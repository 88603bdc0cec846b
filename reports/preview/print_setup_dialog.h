// The report's printer set-up dialog: the system's print dialog (run
// through the modal seam, so tests answer it) started from printer
// settings and read back into them: printer, paper source (bin), collation,
// colour, quality, copies, duplex and the page range. GUI thread only.
#pragma once

#include "platform/report/qr_page_setup.h"

class QWidget;

namespace tabulon::reports {

// Runs the dialog over `settings`; false when cancelled (then `settings`
// is unchanged).
[[nodiscard]] bool RunPrinterSetupDialog(QWidget* parent, report::TQRPrinterSettings& settings);

}  // namespace tabulon::reports
