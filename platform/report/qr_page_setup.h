// Page and printer settings of a report: margins, column space, length and
// width in the report's units (kept in millimetres), orientation, paper
// size, ruler and columns; copies, duplex, bin, page range, printer and
// collation. Plain values; one thread at a time.
#pragma once

#include <QSizeF>
#include <QString>

#include "platform/report/qr_types.h"

namespace tabulon::report {

// Millimetres per unit: MM 1, Inches 25.4, Pixels 25.4/96, Characters
// 25.4/10 (ten characters per inch), Native 0.1.
[[nodiscard]] double MMPerUnit(TQRUnit unit);

class TQRPageSetup {
 public:
  // Values in `units`; setting one converts it to millimetres. Negative
  // values become 0; lengths and widths above 10 metres are cut to that.
  [[nodiscard]] TQRUnit Units() const { return units_; }
  void SetUnits(TQRUnit units) { units_ = units; }

  [[nodiscard]] double TopMargin() const { return FromMM(top_mm_); }
  void SetTopMargin(double v) { top_mm_ = ToMM(v); }
  [[nodiscard]] double BottomMargin() const { return FromMM(bottom_mm_); }
  void SetBottomMargin(double v) { bottom_mm_ = ToMM(v); }
  [[nodiscard]] double LeftMargin() const { return FromMM(left_mm_); }
  void SetLeftMargin(double v) { left_mm_ = ToMM(v); }
  [[nodiscard]] double RightMargin() const { return FromMM(right_mm_); }
  void SetRightMargin(double v) { right_mm_ = ToMM(v); }
  [[nodiscard]] double ColumnSpace() const { return FromMM(column_space_mm_); }
  void SetColumnSpace(double v) { column_space_mm_ = ToMM(v); }
  // Length and width of the paper (portrait); setting one makes the paper
  // size Custom unless it equals the current size's.
  [[nodiscard]] double Length() const { return FromMM(PaperMM().height()); }
  void SetLength(double v);
  [[nodiscard]] double Width() const { return FromMM(PaperMM().width()); }
  void SetWidth(double v);

  [[nodiscard]] TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation o) { orientation_ = o; }
  [[nodiscard]] TQRPaperSize PaperSize() const { return paper_size_; }
  // A size other than Custom sets length and width to the paper's.
  void SetPaperSize(TQRPaperSize size);
  [[nodiscard]] bool Ruler() const { return ruler_; }
  void SetRuler(bool on) { ruler_ = on; }
  // At least 1.
  [[nodiscard]] int Columns() const { return columns_; }
  void SetColumns(int columns);

  // Portrait paper in millimetres (the custom size for Custom).
  [[nodiscard]] QSizeF PaperMM() const;
  // The paper as printed (orientation applied) in millimetres.
  [[nodiscard]] QSizeF OrientedPaperMM() const;
  // Margins and column space in millimetres.
  [[nodiscard]] double TopMM() const { return top_mm_; }
  [[nodiscard]] double BottomMM() const { return bottom_mm_; }
  [[nodiscard]] double LeftMM() const { return left_mm_; }
  [[nodiscard]] double RightMM() const { return right_mm_; }
  [[nodiscard]] double ColumnSpaceMM() const { return column_space_mm_; }

 private:
  [[nodiscard]] double ToMM(double v) const;
  [[nodiscard]] double FromMM(double mm) const;

  TQRUnit units_ = TQRUnit::MM;
  double top_mm_ = 10;
  double bottom_mm_ = 10;
  double left_mm_ = 10;
  double right_mm_ = 10;
  double column_space_mm_ = 0;
  QSizeF custom_mm_{210, 297};
  TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
  TQRPaperSize paper_size_ = TQRPaperSize::A4;
  bool ruler_ = false;
  int columns_ = 1;
};

// Printer settings of a report or of prepared pages. PrinterIndex -1 is
// the default printer.
struct TQRPrinterSettings {
  int Copies = 1;
  bool Duplex = false;
  // The print dialog's duplex code: 0 none given (Duplex decides), 1
  // simplex, 2 long edge (vertical), 3 short edge (horizontal); above 1 is
  // two-sided.
  int ExtendedDuplex = 0;
  TQRBin OutputBin = TQRBin::Auto;
  int CustomBinCode = 0;  // a bin code of 13 or more used as it is
  int FirstPage = 0;      // 0: from the first page
  int LastPage = 0;       // 0: to the last page
  int PrinterIndex = -1;
  bool Collate = false;
  bool ColorOption = true;
  int PrintQuality = 0;
  bool operator==(const TQRPrinterSettings&) const = default;
};

// Report options.
struct TQROptions {
  bool FirstPageHeader = true;  // page header on page 1
  bool LastPageFooter = true;   // page footer on the last page
  bool Compression = false;
  bool operator==(const TQROptions&) const = default;
};

}  // namespace tabulon::report
