// TFieldValueCopy: copies the value of one dataset's field into another
// dataset's field, converting by both fields' types (blob bytes between
// binary blobs, date-times, booleans, integers or floats by the target's
// type, else the display text). The way is chosen once per pair, so a
// per-record loop pays only for the copy.
//
// The copy holds the two fields, which must outlive it. GUI thread only.
#pragma once

#include <cstdint>

namespace tabulon::db {

class TField;

class TFieldValueCopy {
 public:
  TFieldValueCopy(const TField& from, TField& to);

  // Copies the value of the record `from`'s dataset shows into `to` (its
  // dataset in edit or insert state); a blank value leaves `to` as it is.
  void Copy() const;

 private:
  enum class TWay : uint8_t { Bytes, DateTime, Boolean, Integer, Float, Text };
  const TField* from_;
  TField* to_;
  TWay way_;
};

}  // namespace tabulon::db
