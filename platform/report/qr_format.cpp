// Masks of report elements: results and field values through the
// framework's float and date-time formatting.
#include "platform/report/qr_format.h"

#include "platform/db/field.h"
#include "platform/db/field_type_map.h"
#include "platform/rtl/date_format.h"
#include "platform/rtl/number_format.h"

namespace tabulon::report {

// The kind of the result picks the path, so a mask has an effect only on whole and floating
// numbers; text and other kinds fall to ResultText.
QString FormatResult(const TQREvResult& result, const QString& mask) {
  if (mask.isEmpty()) return ResultText(result);
  switch (result.Kind) {
    case TQREvResultType::resInt: return vcl::FormatFloat(mask, static_cast<double>(result.intResult));
    case TQREvResultType::resDouble: return vcl::FormatFloat(mask, result.dblResult);
    default: return ResultText(result);
  }
}

QString FormatFieldValue(const db::TField& field, const QString& mask) {
  // Null is tested before the mask, so a null field gives empty text even where DisplayText would
  // have been used.
  if (field.IsNull()) return QString();
  if (mask.isEmpty()) return field.DisplayText();
  using T = db::TFieldType;
  const T type = field.DataType();
  // The field's type, not the look of the mask, decides whether the mask is read as a date-time or
  // a number mask.
  if (type == T::ftDate || type == T::ftTime || type == T::ftDateTime || type == T::ftTimeStamp ||
      type == T::ftTimeStampOffset) {
    return vcl::FormatDateTime(mask, field.AsDateTime());
  }
  if (db::IsIntegerFieldType(type)) return vcl::FormatFloat(mask, static_cast<double>(field.AsLargeInt()));
  if (db::IsFloatFieldType(type) || type == T::ftBCD || type == T::ftFMTBcd) {
    return vcl::FormatFloat(mask, field.AsFloat());
  }
  // Fields of other types, such as strings, ignore the mask.
  return field.DisplayText();
}

}  // namespace tabulon::report
