// Page files: saving and loading the prepared pages of a printer object.
#include "platform/report/qr_page_file.h"

#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::report {

void SavePageFile(const TQRPrinter&, QIODevice&) { throw vcl::Exception("Page files are not written yet"); }
void SavePageFile(const TQRPrinter&, const QString&) { throw vcl::Exception("Page files are not written yet"); }
void LoadPageFile(TQRPrinter&, QIODevice&) { throw vcl::Exception("Page files are not read yet"); }
void LoadPageFile(TQRPrinter&, const QString&) { throw vcl::Exception("Page files are not read yet"); }

}  // namespace tabulon::report
