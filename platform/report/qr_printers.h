// The system's printers and print jobs of prepared pages. There is no
// print queue on this system: the printer list comes from
// TABULON_PRINTERS (names separated by ";", the first the default) or from
// Qt's printer list, and a job goes to TABULON_PRINT_TO_PDF when that names
// a folder (one PDF per job and a line with its settings in "jobs.log"
// there), else to the Qt printer of its name. PDF files are written with
// QPdfWriter, each page at its own paper size and orientation.
// GUI thread only.
#pragma once

#include <QPrinter>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "platform/report/qr_page_setup.h"

namespace tabulon::report {

class TQRPage;
class TQRPrinter;

class TQRPrinters {
 public:
  // Reads the list again.
  void Refresh();
  [[nodiscard]] const QStringList& Printers() const;
  [[nodiscard]] int Count() const { return static_cast<int>(Printers().size()); }
  // The name at `index`; the default printer's for -1; empty out of range.
  [[nodiscard]] QString PrinterName(int index) const;
  // Index of `name` (exact text), -1 when it is not listed.
  [[nodiscard]] int IndexOf(const QString& name) const;
  [[nodiscard]] QString DefaultPrinter() const;

 private:
  mutable bool loaded_ = false;
  mutable QStringList printers_;
  mutable QString default_;
};

[[nodiscard]] TQRPrinters& QRPrinters();

// One print job of prepared pages.
struct TQRPrintJob {
  QString PrinterName;  // empty: the default printer
  QString Title;
  int Copies = 1;
  bool Collate = false;
  int Duplex = 0;  // 0 simplex, 1 long edge, 2 short edge
  TQRBin Bin = TQRBin::Auto;
  int CustomBinCode = 0;
  TQRPaperSize PaperSize = TQRPaperSize::A4;
  QSizeF PaperMM{210, 297};
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  int FirstPage = 0;  // 0: from the first
  int LastPage = 0;   // 0: to the last
};

// Qt's paper source of a bin (Auto for Auto and Last, which name none).
[[nodiscard]] QPrinter::PaperSource PaperSourceOf(TQRBin bin);

// The job of `pages` with their printer settings, title and paper.
[[nodiscard]] TQRPrintJob JobOf(const TQRPrinter& pages);

// Prints the job's range of `pages`, copies and collation applied. Throws
// vcl::Exception when the printer is unknown or cannot be written.
void PrintPages(const TQRPrinter& pages, const TQRPrintJob& job);

// The paper of `page` in millimetres as printed: the page's own size, else
// the printer object's paper with its orientation, else A4; each side kept
// within 1 mm and 10 m.
[[nodiscard]] QSizeF PagePaperMM(const TQRPage& page, const TQRPrinter& pages);

// Writes pages `first` to `last` (1-based, 0 meaning the ends) of `pages`
// to a PDF file, through a temporary file renamed on success. Throws
// vcl::Exception on failure.
void WritePdf(const TQRPrinter& pages, const QString& file_name, int first = 0, int last = 0);

}  // namespace tabulon::report
