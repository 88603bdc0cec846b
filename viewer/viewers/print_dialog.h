// The print dialog of the text viewer behind a test seam: an installed
// responder answers instead of the dialog (it may point the printer at a
// PDF file), so nothing waits for a person under test. GUI thread only.
#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace tabulon::viewer {

// Returns true to print with the printer as the responder left it.
using PrintDialogResponder = std::function<bool(QPrinter& printer)>;
// Installs a responder (null removes it); returns the previous one.
PrintDialogResponder SetPrintDialogResponder(PrintDialogResponder responder);

// Runs the print dialog for `printer` (or the responder); true to print.
[[nodiscard]] bool ExecPrintDialog(QPrinter& printer, QWidget* parent);

}  // namespace tabulon::viewer
