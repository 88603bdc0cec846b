// Page settings in the report's units: values kept in millimetres,
// converted on every read and write; hostile values are clamped so a
// layout never sees a negative or absurd page.
#include "platform/report/qr_page_setup.h"

#include <algorithm>
#include <cmath>

namespace tabulon::report {
namespace {

// Lengths beyond 10 metres are cut to that.
constexpr double kMaxMM = 10000.0;
constexpr int kMaxColumns = 1000000;

double ClampMM(double mm) {
  // NaN fails the comparison and becomes 0, as does minus infinity; std::clamp alone would let NaN
  // through.
  if (!std::isfinite(mm)) return mm > 0 ? kMaxMM : 0.0;
  return std::clamp(mm, 0.0, kMaxMM);
}

// The tolerance absorbs unit conversion rounding, so a length read in inches and written back
// still matches its named paper size.
bool SameMM(double a, double b) { return std::fabs(a - b) < 1e-6; }

}  // namespace

double MMPerUnit(TQRUnit unit) {
  switch (unit) {
    case TQRUnit::MM: return 1.0;
    case TQRUnit::Inches: return kMMPerInch;
    case TQRUnit::Pixels: return kMMPerInch / kDesignDpi;
    case TQRUnit::Characters: return kMMPerInch / 10.0;
    case TQRUnit::Native: return 0.1;
  }
  // A unit with no case above counts as millimetres; the non-zero factor keeps FromMM's division
  // finite.
  return 1.0;
}

// Clamping follows conversion, so the cap is the same in any unit: 500 inches is 12700 mm, stored
// as 10000.
double TQRPageSetup::ToMM(double v) const { return ClampMM(v * MMPerUnit(units_)); }

double TQRPageSetup::FromMM(double mm) const { return mm / MMPerUnit(units_); }

void TQRPageSetup::SetLength(double v) {
  const double mm = ToMM(v);
  if (paper_size_ != TQRPaperSize::Custom && SameMM(mm, PaperMM().height())) return;
  const QSizeF current = PaperMM();
  // The other side carries over: on A4, a length of 200 mm gives a custom page of 210 by 200.
  custom_mm_ = QSizeF(current.width(), mm);
  paper_size_ = TQRPaperSize::Custom;
}

void TQRPageSetup::SetWidth(double v) {
  const double mm = ToMM(v);
  if (paper_size_ != TQRPaperSize::Custom && SameMM(mm, PaperMM().width())) return;
  const QSizeF current = PaperMM();
  custom_mm_ = QSizeF(mm, current.height());
  paper_size_ = TQRPaperSize::Custom;
}

void TQRPageSetup::SetPaperSize(TQRPaperSize size) {
  if (static_cast<int>(size) >= kPaperSizeCount) return;
  if (size != TQRPaperSize::Custom) {
    // Copied so that a later switch to Custom starts from this paper's dimensions.
    custom_mm_ = PaperSizeMM(size);
  }
  paper_size_ = size;
}

void TQRPageSetup::SetColumns(int columns) { columns_ = std::clamp(columns, 1, kMaxColumns); }

QSizeF TQRPageSetup::PaperMM() const {
  return paper_size_ == TQRPaperSize::Custom ? custom_mm_ : PaperSizeMM(paper_size_);
}

QSizeF TQRPageSetup::OrientedPaperMM() const {
  const QSizeF portrait = PaperMM();
  // Width() and Length() stay portrait; just this result is turned.
  return orientation_ == TPrinterOrientation::poLandscape ? portrait.transposed() : portrait;
}

}  // namespace tabulon::report
