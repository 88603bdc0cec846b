// The ways a value goes between two fields, chosen by their types.
#include "platform/db/field_value_copy.h"

#include "platform/db/blob_fields.h"
#include "platform/db/field.h"
#include "platform/db/field_type_map.h"

namespace tabulon::db {
namespace {

using T = TFieldType;

// Copies a value from one field to another by a way chosen once, in the constructor, and then used
// by each call of Copy. That is sound because a field's type is fixed when it is made. Only
// pointers to the two fields are kept, so both must outlive the copier.
bool IsDateTimeType(T type) {
  return type == T::ftDate || type == T::ftTime || type == T::ftDateTime || type == T::ftTimeStamp ||
         type == T::ftTimeStampOffset;
}

bool IsNumberType(T type) { return IsIntegerFieldType(type) || IsFloatFieldType(type); }

// Binary blobs keep their bytes; memos go as text, so their characters
// survive two different code pages.
bool IsBinaryBlob(const TField& field) {
  // The class is checked as well as the type because Copy later casts to TBlobField without a
  // check.
  return (field.DataType() == T::ftBlob || field.DataType() == T::ftGraphic) &&
         dynamic_cast<const TBlobField*>(&field) != nullptr;
}

}  // namespace

TFieldValueCopy::TFieldValueCopy(const TField& from, TField& to) : from_(&from), to_(&to), way_(TWay::Text) {
  const T source = from.DataType();
  const T target = to.DataType();
  if (IsBinaryBlob(from) && IsBinaryBlob(to)) {
    way_ = TWay::Bytes;
  } else if (IsDateTimeType(source) && IsDateTimeType(target)) {
    way_ = TWay::DateTime;
  } else if (source == T::ftBoolean && target == T::ftBoolean) {
    way_ = TWay::Boolean;
  } else if (IsNumberType(source) && IsNumberType(target)) {
    // The target decides between two number types. Two whole-number fields go through int64, which
    // keeps values such as 9007199254740993 that a double would round.
    way_ = IsFloatFieldType(target) ? TWay::Float : TWay::Integer;
  }
}

void TFieldValueCopy::Copy() const {
  // A blank source writes nothing, so the target keeps the value it already had; a caller that
  // wants it blank must clear it.
  if (from_->IsNull()) return;
  switch (way_) {
    case TWay::Bytes:
      static_cast<TBlobField*>(to_)->SetAsBytes(static_cast<const TBlobField*>(from_)->AsBytes());
      return;
    case TWay::DateTime: to_->SetAsDateTime(from_->AsDateTime()); return;
    case TWay::Boolean: to_->SetAsBoolean(from_->AsBoolean()); return;
    case TWay::Integer: to_->SetAsLargeInt(from_->AsLargeInt()); return;
    case TWay::Float: to_->SetAsFloat(from_->AsFloat()); return;
    case TWay::Text: to_->SetAsString(from_->AsString()); return;
  }
}

}  // namespace tabulon::db
