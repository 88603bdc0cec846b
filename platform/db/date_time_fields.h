// Date and time fields over the engine's date (type 2), time (10),
// date-time (11), SQL time stamp (24) and SQL time stamp with offset (36)
// values. TDateTimeField reads and writes every one of them by the bound
// engine type; the other classes name the framework types. Texts follow
// value_text.h ("dd.mm.yyyy", "h:nn:ss"); the offset form appends
// " +hh:mm". AsFloat is the TDateTime value. Unlike the framework these
// follow, the SQL time stamp classes derive from TDateTimeField too.
// Ownership and threads as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TDateTimeField : public TField {
 public:
  TDateTimeField() : TDateTimeField(TFieldType::ftDateTime, 18) {}

  QString AsString() const override;
  // Text of the field's kind: a date, a time, or a date with an optional
  // time (and, for the offset form, an optional "+hh:mm" or "-hh:mm").
  void SetAsString(const QString& value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(double value) override { SetAsDateTime(value); }

 protected:
  TDateTimeField(TFieldType type, int display_width)
      : TField(type, vcl::TAlignment::taLeftJustify), display_width_(display_width) {}
  int DefaultDisplayWidth() const override { return display_width_; }

 private:
  void WriteDayTime(const EngineDayTime& value, int offset_minutes);
  int display_width_;
};

class TDateField : public TDateTimeField {
 public:
  TDateField() : TDateTimeField(TFieldType::ftDate, 10) {}
};

class TTimeField : public TDateTimeField {
 public:
  TTimeField() : TDateTimeField(TFieldType::ftTime, 8) {}
};

class TSQLTimeStampField : public TDateTimeField {
 public:
  TSQLTimeStampField() : TDateTimeField(TFieldType::ftTimeStamp, 19) {}
};

class TSQLTimeStampOffsetField : public TDateTimeField {
 public:
  TSQLTimeStampOffsetField() : TDateTimeField(TFieldType::ftTimeStampOffset, 26) {}
};

}  // namespace tabulon::db
