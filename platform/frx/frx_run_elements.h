// Elements of the banded engine that print the second engine's memos and
// barcodes: a memo's text with its "[expression]" parts evaluated over the
// run's datasets (by user name) and variables, with the run values Page,
// Date, Time and Line; a barcode whose code is such a text. Internal to
// the library; owned by the run's report. GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "platform/barcode/st_barcode.h"
#include "platform/report/qr_expr.h"
#include "platform/report/qr_printable.h"

namespace tabulon::frx {

struct TfrxRunScope;

// A memo's text as printed: literal parts as they are, expression parts
// evaluated (an error prints its message). The dataset of Line is
// `line_data_set` (null: the report's detail number).
class TfrxTextExpander {
 public:
  TfrxTextExpander(const TfrxRunScope& scope, QString text, QString display_format);
  ~TfrxTextExpander();
  // Compiles the parts against `report`'s named constants.
  void Prepare(const report::TQREvEnvironment* environment);
  [[nodiscard]] QString Text(const report::TQRPrintContext& context, db::TDataSet* line_data_set);

 private:
  struct Part;
  const TfrxRunScope& scope_;
  QString text_;
  QString display_format_;
  const report::TQREvEnvironment* environment_ = nullptr;
  std::vector<std::unique_ptr<Part>> parts_;
};

class TfrxMemoElement : public report::TQRCustomLabel {
  Q_OBJECT

 public:
  TfrxMemoElement(vcl::TComponent* owner, const TfrxRunScope& scope, const QString& text,
                  const QString& display_format);
  ~TfrxMemoElement() override;
  // The dataset whose record number Line gives.
  db::TDataSet* LineDataSet = nullptr;

  void Prepare() override;
  QString PrintText(report::TQRPrintContext& context) override;

 private:
  TfrxTextExpander expander_;
};

class TfrxBarcodeElement : public report::TQRPrintable {
  Q_OBJECT

 public:
  TfrxBarcodeElement(vcl::TComponent* owner, const TfrxRunScope& scope, const QString& text);
  ~TfrxBarcodeElement() override;
  [[nodiscard]] barcode::TStBarCode& Symbol() { return symbol_; }
  db::TDataSet* LineDataSet = nullptr;

  void Prepare() override;
  void Print(report::TQRPrintContext& context, QPointF band_origin, double height) override;
  void AddItems(report::TQRPage& page, const QRectF& rect, const QString& text) const override;

 private:
  TfrxTextExpander expander_;
  barcode::TStBarCode symbol_;
};

// The barcode component's symbology of a type name ("Code128", "EAN13",
// "bcCode128"; letter case, "_" and "-" ignored); Code 128 for a name it
// does not know.
[[nodiscard]] barcode::TStBarCodeType BarcodeTypeOf(const QString& name);

}  // namespace tabulon::frx
