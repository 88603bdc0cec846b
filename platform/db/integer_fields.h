// Integer fields over the engine's integer types (i8, u8, i16, u16, i32,
// u32, i64, u64; i8 and u8 occupy 2-byte slots). TIntegerField reads and
// writes every width by the bound engine type and checks the type's range
// on writes; the other classes name the framework types. Unlike the
// framework these follow, TLargeintField and TLongWordField derive from
// TIntegerField too: all integers share one implementation. Texts are
// plain decimal digits; each class's DisplayWidth is the length of the
// widest value of its type. Ownership and threads as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TIntegerField : public TNumericField {
 public:
  TIntegerField() : TIntegerField(TFieldType::ftInteger, 11) {}

  QString AsString() const override;
  void SetAsString(const QString& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsLargeInt(value); }
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  // AsFloat of a u64 value keeps it unsigned; SetAsFloat rounds to the
  // nearest integer (halves to even).
  double AsFloat() const override;
  void SetAsFloat(double value) override;

 protected:
  TIntegerField(TFieldType type, int display_width) : TNumericField(type), display_width_(display_width) {}
  int DefaultDisplayWidth() const override { return display_width_; }

 private:
  bool IsUnsigned64() const;
  int display_width_;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(TFieldType::ftSmallint, 6) {}
};

class TWordField : public TIntegerField {
 public:
  TWordField() : TIntegerField(TFieldType::ftWord, 5) {}
};

class TAutoIncField : public TIntegerField {
 public:
  TAutoIncField() : TIntegerField(TFieldType::ftAutoInc, 11) {}
};

class TShortintField : public TIntegerField {
 public:
  TShortintField() : TIntegerField(TFieldType::ftShortint, 4) {}
};

class TByteField : public TIntegerField {
 public:
  TByteField() : TIntegerField(TFieldType::ftByte, 3) {}
};

class TLongWordField : public TIntegerField {
 public:
  TLongWordField() : TIntegerField(TFieldType::ftLongWord, 10) {}
};

// 8-byte integers, signed and unsigned: -9223372036854775808 and
// 18446744073709551615 are both 20 characters.
class TLargeintField : public TIntegerField {
 public:
  TLargeintField() : TIntegerField(TFieldType::ftLargeint, 20) {}
};

}  // namespace tabulon::db
