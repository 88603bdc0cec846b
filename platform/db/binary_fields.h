// Byte fields: TBytesField (engine type 9, Size bytes) and TVarBytesField
// (type 15: u16 length, then up to Size bytes), both on TBinaryField. The
// text of a value is its bytes in upper-case hexadecimal; setting text
// takes hexadecimal digits. Values longer than Size are cut, a fixed value
// shorter than Size is padded with zero bytes. Ownership and threads as
// TField.
#pragma once

#include <QByteArray>

#include "platform/db/field.h"

namespace tabulon::db {

class TBinaryField : public TField {
 public:
  QByteArray AsBytes() const;
  void SetAsBytes(const QByteArray& bytes);
  QString AsString() const override;
  void SetAsString(const QString& value) override;

 protected:
  explicit TBinaryField(TFieldType type) : TField(type, vcl::TAlignment::taLeftJustify) {}
  int DefaultDisplayWidth() const override { return Size() > 0 ? Size() * 2 : 10; }
};

class TBytesField : public TBinaryField {
 public:
  TBytesField() : TBinaryField(TFieldType::ftBytes) {}
};

class TVarBytesField : public TBinaryField {
 public:
  TVarBytesField() : TBinaryField(TFieldType::ftVarBytes) {}
};

}  // namespace tabulon::db
