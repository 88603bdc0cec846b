// The print dialog and its test seam.
#include "viewer/viewers/print_dialog.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <utility>

namespace tabulon::viewer {
namespace {

PrintDialogResponder& Installed() {
  // Built on first use and empty until a responder is set, which is the state that selects the
  // real dialog.
  static PrintDialogResponder responder;
  return responder;
}

}  // namespace

PrintDialogResponder SetPrintDialogResponder(PrintDialogResponder responder) {
  return std::exchange(Installed(), std::move(responder));
}

bool ExecPrintDialog(QPrinter& printer, QWidget* parent) {
  // The responder works on the caller's printer itself, so its settings stay for the printing;
  // `parent` is not used on this path.
  if (Installed()) return Installed()(printer);
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tabulon::viewer
