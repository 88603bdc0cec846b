// The report's printer set-up dialog over QPrintDialog.
#include "reports/preview/print_setup_dialog.h"

#include <QPrintDialog>
#include <QPrinter>

#include "platform/report/qr_printers.h"
#include "services/gui/modal_responder.h"

namespace tabulon::reports {
namespace {

using report::TQRBin;

// Bin codes of the system's paper sources; 13 and above are custom codes.
constexpr int kFirstCustomBin = 13;

// The system's bin code of a paper source (1 upper .. 14 formsource).
int BinCode(QPrinter::PaperSource source) {
  // Cassette, FormSource and CustomSource give codes of 13 and above, which done() stores as
  // custom codes. A source without a case here counts as 7, the code for Auto.
  switch (source) {
    case QPrinter::Upper: return 1;
    case QPrinter::Lower: return 2;
    case QPrinter::Middle: return 3;
    case QPrinter::Manual: return 4;
    case QPrinter::Envelope: return 5;
    case QPrinter::EnvelopeManual: return 6;
    case QPrinter::Auto: return 7;
    case QPrinter::Tractor: return 8;
    case QPrinter::SmallFormat: return 9;
    case QPrinter::LargeFormat: return 10;
    case QPrinter::LargeCapacity: return 11;
    case QPrinter::Cassette: return 14;
    case QPrinter::FormSource: return 15;
    case QPrinter::CustomSource: return 256;
    default: return 7;
  }
}

TQRBin BinOfCode(int code) {
  // The inverse of BinCode for codes 1 to 11; 7 reaches Auto through the default. Codes from 13 up
  // are not sent here, because done() keeps them as numbers.
  switch (code) {
    case 1: return TQRBin::Upper;
    case 2: return TQRBin::Lower;
    case 3: return TQRBin::Middle;
    case 4: return TQRBin::Manual;
    case 5: return TQRBin::Envelope;
    case 6: return TQRBin::EnvManual;
    case 8: return TQRBin::Tractor;
    case 9: return TQRBin::SmallFormat;
    case 10: return TQRBin::LargeFormat;
    case 11: return TQRBin::LargeCapacity;
    default: return TQRBin::Auto;
  }
}

// The extended duplex code: 1 simplex, 2 long edge, 3 short edge.
int DuplexCode(QPrinter::DuplexMode mode) {
  // DuplexAuto has no code of its own and is read as long edge, so automatic duplex comes back
  // from the dialog as 2.
  switch (mode) {
    case QPrinter::DuplexLongSide:
    case QPrinter::DuplexAuto: return 2;
    case QPrinter::DuplexShortSide: return 3;
    case QPrinter::DuplexNone: return 1;
  }
  return 1;
}

QPrinter::DuplexMode DuplexMode(const report::TQRPrinterSettings& s) {
  // ExtendedDuplex decides whenever it is set; the plain Duplex flag counts only when it is 0. So
  // ExtendedDuplex 1 with Duplex true still prints one-sided, while 0 with Duplex true means long
  // edge.
  if (s.ExtendedDuplex == 3) return QPrinter::DuplexShortSide;
  if (s.ExtendedDuplex == 2 || (s.ExtendedDuplex == 0 && s.Duplex)) return QPrinter::DuplexLongSide;
  return QPrinter::DuplexNone;
}

}  // namespace

// choice_ starts as a copy of the caller's settings, so fields that done() does not fill in keep
// their values.
TPrinterSetupDialog::TPrinterSetupDialog(QPrinter* printer, const report::TQRPrinterSettings& settings, QWidget* parent)
    : QPrintDialog(printer, parent), choice_(settings) {
  setOption(QAbstractPrintDialog::PrintPageRange, true);
  setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  setMinMax(1, 9999);
}

void TPrinterSetupDialog::Choose(const report::TQRPrinterSettings& choice) {
  choice_ = choice;
  // From here on done() leaves choice_ alone instead of overwriting it from the printer.
  chosen_ = true;
}

void TPrinterSetupDialog::done(int result) {
  // accept() has copied the dialog's widgets into the printer by now.
  if (result == QDialog::Accepted && !chosen_) {
    const QPrinter& p = *printer();
    report::TQRPrinterSettings& out = choice_;
    out.PrinterIndex = report::QRPrinters().IndexOf(p.printerName());
    const int bin = BinCode(p.paperSource());
    // Cassette, code 14, is stored as bin Auto with CustomBinCode 14; Upper, code 1, as bin Upper
    // with CustomBinCode 0. Clearing the custom code keeps an earlier one from surviving a new
    // choice.
    if (bin >= kFirstCustomBin) {
      out.OutputBin = TQRBin::Auto;
      out.CustomBinCode = bin;
    } else {
      out.OutputBin = BinOfCode(bin);
      out.CustomBinCode = 0;
    }
    out.Collate = p.collateCopies();
    out.ColorOption = p.colorMode() == QPrinter::Color;
    out.PrintQuality = p.resolution();
    out.Copies = std::max(1, p.copyCount());
    out.ExtendedDuplex = DuplexCode(p.duplex());
    // Keeps the two duplex fields in step: codes 2 and 3 set the flag, 1 clears it.
    out.Duplex = out.ExtendedDuplex > 1;
    const bool range = p.printRange() == QPrinter::PageRange;
    // 0 and 0 stand for no page range, the form RunPrinterSetupDialog tests for when it starts the
    // dialog.
    out.FirstPage = range ? p.fromPage() : 0;
    out.LastPage = range ? p.toPage() : 0;
  }
  // Comes last, so choice_ is complete before the base class closes the dialog and signals its
  // result.
  QPrintDialog::done(result);
}

bool RunPrinterSetupDialog(QWidget* parent, report::TQRPrinterSettings& settings) {
  QPrinter printer;
  const QString name = report::QRPrinters().PrinterName(settings.PrinterIndex);
  // Without a known name the QPrinter keeps the printer it was constructed with.
  if (!name.isEmpty()) printer.setPrinterName(name);
  printer.setPaperSource(report::PaperSourceOf(settings.OutputBin));
  printer.setCollateCopies(settings.Collate);
  printer.setColorMode(settings.ColorOption ? QPrinter::Color : QPrinter::GrayScale);
  if (settings.PrintQuality > 0) printer.setResolution(settings.PrintQuality);
  printer.setCopyCount(std::max(1, settings.Copies));
  printer.setDuplex(DuplexMode(settings));
  if (settings.FirstPage > 0 || settings.LastPage > 0) {
    printer.setPrintRange(QPrinter::PageRange);
    // Turns half-open ranges into valid ones: first 0 and last 3 give 1 to 3, first 4 and last 0
    // give 4 to 4.
    printer.setFromTo(std::max(1, settings.FirstPage), std::max(settings.FirstPage, settings.LastPage));
  }
  // The dialog keeps a pointer to the printer and reads it in done(), so the printer is declared
  // first and destroyed last.
  TPrinterSetupDialog dialog(&printer, settings, parent);
  if (services::ExecModal(dialog) != QDialog::Accepted) return false;
  // The caller's settings are written only here, after acceptance.
  settings = dialog.Choice();
  return true;
}

}  // namespace tabulon::reports
