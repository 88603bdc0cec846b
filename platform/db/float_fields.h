// Float fields over the engine's 8-byte (type 7), 10-byte (type 14) and
// 4-byte (type 27) floats; the slot is read and written by the bound engine
// type. Texts: up to 15 significant digits (TSingleField: 7); the display
// text of a currency field has exactly two decimals. Ownership and threads
// as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TFloatField : public TNumericField {
 public:
  TFloatField() : TFloatField(TFieldType::ftFloat) {}

  QString AsString() const override;
  void SetAsString(const QString& value) override;
  // AsInteger and AsLargeInt round to the nearest integer (halves to even).
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsFloat(value); }
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override { SetAsFloat(static_cast<double>(value)); }
  double AsFloat() const override;
  void SetAsFloat(double value) override;

 protected:
  explicit TFloatField(TFieldType type) : TNumericField(type) {}
  QString GetText(bool display_text) const override;
  int DefaultDisplayWidth() const override;
  virtual int SignificantDigits() const { return 15; }
  // Digits of the largest decimal exponent of the type.
  virtual int ExponentDigits() const { return 3; }
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField() : TFloatField(TFieldType::ftCurrency) {}

 protected:
  QString GetText(bool display_text) const override;
};

class TExtendedField : public TFloatField {
 public:
  TExtendedField() : TFloatField(TFieldType::ftExtended) {}
};

class TSingleField : public TFloatField {
 public:
  TSingleField() : TFloatField(TFieldType::ftSingle) {}

 protected:
  int SignificantDigits() const override { return 7; }
  int ExponentDigits() const override { return 2; }
};

}  // namespace tabulon::db
