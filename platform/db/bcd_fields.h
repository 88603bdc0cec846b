// Decimal fields over the engine's BCD values (types 8 and 25): exact
// decimal texts from the digits, writes rescaled to the field's precision
// and scale (fraction digits beyond the scale dropped from texts, rounded
// from floats). Size is the scale, Precision the digit count. The display
// text shows every decimal of the field's scale (12,50 at scale 2, not
// 12,5); a money field (Currency set, or the engine's "Money" sub-type)
// shows at least two. DisplayWidth fits the widest value: a sign, the
// digits and the separator. TFMTBCDField derives from TBCDField: both keep
// exact digits. Ownership and threads as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TBCDField : public TNumericField {
 public:
  TBCDField() : TBCDField(TFieldType::ftBCD) {}

  int Precision() const { return precision_; }
  void SetPrecision(int precision) { precision_ = precision; }
  // Set, or the bound engine field has the "Money" sub-type.
  bool Currency() const;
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
  int DefaultDisplayWidth() const override;
  void InitFromDef(const TFieldDef& def) override;

 private:
  int WritePrecision() const;
  int WriteScale() const;
  // Decimals the display text shows at least.
  int DisplayDecimals() const;
  int precision_ = 0;
  bool currency_ = false;
};

class TFMTBCDField : public TBCDField {
 public:
  TFMTBCDField() : TBCDField(TFieldType::ftFMTBcd) {}
};

}  // namespace tabulon::db
