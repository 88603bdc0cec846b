// TzkPreviewInterface: the engine's preview interface answered with
// TRepoEditPreview windows, and its registration with the engine (done by
// the report subsystem's start-up). The windows it returns free
// themselves on close; GUI thread only.
#pragma once

#include "platform/report/qr_printer.h"

namespace tabulon::reports {

class TzkPreviewInterface : public report::TQRPreviewInterface {
 public:
  // A preview owned by the application, shown with its page information
  // up to date.
  QWidget* Show(report::TQRPrinter* printer) override;
  // The same, shown modally; returns when it was closed (the returned
  // window may be gone by then: do not use it).
  QWidget* ShowModal(report::TQRPrinter* printer) override;
};

// Makes TzkPreviewInterface the engine's preview interface.
void RegisterPreviewInterface();

}  // namespace tabulon::reports
