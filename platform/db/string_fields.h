// String fields: TStringField (engine type 1, NUL-terminated text in the
// dataset's string code page; also ftFixedChar and ftGuid) and
// TWideStringField (engine type 4103: u16 byte length, then UTF-16).
// Values longer than Size characters are cut when written. The other
// accessors read and write the text in the forms of value_text.h.
// Ownership and threads as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TStringField : public TField {
 public:
  explicit TStringField(TFieldType type = TFieldType::ftString);

  QString AsString() const override;
  void SetAsString(const QString& value) override;
  // Numbers and date-times parsed from the text; AsBoolean is True when the
  // text begins with T, t, Y or y.
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;

 protected:
  int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 10; }
};

class TWideStringField : public TStringField {
 public:
  TWideStringField();

  QString AsString() const override;
  void SetAsString(const QString& value) override;
};

}  // namespace tabulon::db
