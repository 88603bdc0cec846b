// TREBarcode: the report's barcode element. It owns a barcode component
// and two expression evaluators (the code and the supplemental code),
// prepares the code text per record (fixed lengths, padding, check digit)
// and puts the symbol on the page as vector items. Owned like every
// printable element (its owner frees it); GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/barcode/st_barcode.h"
#include "platform/report/qr_expr.h"
#include "platform/report/qr_printable.h"

namespace tabulon::reports {

// How the code text is prepared for one type.
struct TBarcodeTextOptions {
  barcode::TStBarCodeType Type = barcode::TStBarCodeType::bcEAN_13;
  bool CheckFormat = true;
  bool NullsBefore = false;
};

// The code and the supplemental code a record gives.
struct TBarcodeTexts {
  QString Code;
  QString Supplemental;
  bool operator==(const TBarcodeTexts&) const = default;
};

// A record whose supplemental code cannot be made.
class TBarcodeTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fixed code length (check digit excluded) of the UPC and EAN types;
// 0 for the others.
[[nodiscard]] int FixedCodeLength(barcode::TStBarCodeType type);

// The texts of one record from the value and the supplemental value (no
// supplemental expression: nullopt). Integers print in decimal, floats
// rounded to an integer, strings as they are, anything else "1"; an error
// value (the expression raised), or a float with no integer value, gives
// the code "0" and no supplemental code. UPC and EAN codes are cut or
// padded with "0" to their fixed length with CheckFormat and get their
// check digit appended (UPC_E excepted). An empty code becomes "0".
// A supplemental float with no integer value fails the record:
// TBarcodeTextError is thrown, and the element prints nothing for it.
[[nodiscard]] TBarcodeTexts PrepareBarcodeTexts(const report::TQREvResult& value,
                                                const std::optional<report::TQREvResult>& supplemental,
                                                const TBarcodeTextOptions& options);

class TREBarcode : public report::TQRPrintable {
  Q_OBJECT

 public:
  explicit TREBarcode(vcl::TComponent* owner);
  ~TREBarcode() override;

  // The component drawing the symbol (owned by the element; valid while
  // the element lives).
  [[nodiscard]] const barcode::TStBarCode& BarCode() const { return bar_code_; }

  // Background: the component's colour.
  void SetColor(vcl::TColor color) override;
  [[nodiscard]] vcl::TColor BarColor() const { return bar_code_.BarColor(); }
  void SetBarColor(vcl::TColor color);
  [[nodiscard]] const vcl::TFont& Font() const { return bar_code_.Font(); }
  void SetFont(const vcl::TFont& font);
  [[nodiscard]] barcode::TStBarCodeType BarCodeType() const { return bar_code_.BarCodeType(); }
  void SetBarCodeType(barcode::TStBarCodeType type);
  [[nodiscard]] bool AddCheckChar() const { return bar_code_.AddCheckChar(); }
  void SetAddCheckChar(bool on);
  [[nodiscard]] bool BearerBars() const { return bar_code_.BearerBars(); }
  void SetBearerBars(bool on);
  [[nodiscard]] bool ShowCode() const { return bar_code_.ShowCode(); }
  void SetShowCode(bool on);
  [[nodiscard]] bool ShowGuardChars() const { return bar_code_.ShowGuardChars(); }
  void SetShowGuardChars(bool on);
  [[nodiscard]] bool TallGuardbars() const { return bar_code_.TallGuardbars(); }
  void SetTallGuardbars(bool on);
  [[nodiscard]] double BarToSpaceRatio() const { return bar_code_.BarToSpaceRatio(); }
  void SetBarToSpaceRatio(double ratio);
  [[nodiscard]] double BarWidth() const { return bar_code_.BarWidth(); }
  void SetBarWidth(double width);
  [[nodiscard]] barcode::TStCode128CodeSubset Code128Subset() const { return bar_code_.Code128Subset(); }
  void SetCode128Subset(barcode::TStCode128CodeSubset subset);
  // Report expressions of the code and the supplemental code.
  [[nodiscard]] const QString& Value() const { return value_; }
  void SetValue(const QString& expression);
  [[nodiscard]] const QString& SupplementalValue() const { return supplemental_value_; }
  void SetSupplementalValue(const QString& expression);
  // Fixed length and check digit for the UPC and EAN types.
  [[nodiscard]] bool CheckFormat() const { return check_format_; }
  void SetCheckFormat(bool on);
  // Pads a short code with zeros in front (else behind); on also sets
  // CheckFormat.
  [[nodiscard]] bool NullsBefore() const { return nulls_before_; }
  void SetNullsBefore(bool on);

  void Prepare() override;
  void Unprepare() override;
  void DoAggregate() override;
  void Print(report::TQRPrintContext& context, QPointF band_origin, double height) override;
  // The symbol of the component's current code filling `rect`, then the
  // frame; the text argument is not used.
  void AddItems(report::TQRPage& page, const QRectF& rect, const QString& text) const override;
  [[nodiscard]] QString DesignText() const override { return value_; }

 private:
  // The texts of the current record, set on the component.
  void PrepareCodes();
  void Changed();

  barcode::TStBarCode bar_code_;
  QString value_;
  QString supplemental_value_;
  bool check_format_ = true;
  bool nulls_before_ = false;
  std::unique_ptr<report::TQREvaluator> value_evaluator_;
  std::unique_ptr<report::TQREvaluator> supplemental_evaluator_;
};

}  // namespace tabulon::reports
