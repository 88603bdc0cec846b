// Decimal fields over the engine's BCD values (types 8 and 25): exact
// decimal texts from the digits, writes rescaled to the field's precision
// and scale (fraction digits beyond the scale dropped from texts, rounded
// from floats). Size is the scale, Precision the digit count. With Currency
// set the display text has exactly two decimals. TFMTBCDField derives from
// TBCDField: both keep exact digits. Ownership and threads as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TBCDField : public TNumericField {
 public:
  TBCDField() : TBCDField(TFieldType::ftBCD) {}

  int Precision() const { return precision_; }
  void SetPrecision(int precision) { precision_ = precision; }
  bool Currency() const { return currency_; }
  void SetCurrency(bool currency) { currency_ = currency; }

  QString AsString() const override;
  void SetAsString(const QString& value) override;
  // AsInteger and AsLargeInt round to the nearest integer (halves to even).
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsString(QString::number(value)); }
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override { SetAsString(QString::number(value)); }
  double AsFloat() const override;
  void SetAsFloat(double value) override;

 protected:
  explicit TBCDField(TFieldType type) : TNumericField(type) {}
  QString GetText(bool display_text) const override;
  int DefaultDisplayWidth() const override { return precision_ > 0 ? precision_ + 2 : 10; }
  void InitFromDef(const TFieldDef& def) override;

 private:
  int WritePrecision() const;
  int WriteScale() const;
  int precision_ = 0;
  bool currency_ = false;
};

class TFMTBCDField : public TBCDField {
 public:
  TFMTBCDField() : TBCDField(TFieldType::ftFMTBcd) {}
};

}  // namespace tabulon::db
