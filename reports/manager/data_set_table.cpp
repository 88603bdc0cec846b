// The dataset-to-table adapter of the workbook template fill and the
// conversion of field values and variants to cell values.
#include "reports/manager/data_set_table.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <limits>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/db/fields.h"
#include "platform/rtl/date_time.h"

namespace tabulon::reports {

using db::TFieldType;

// Turns dataset fields and loose variants into the few value types a workbook cell takes, and lets
// a dataset be walked as a table. A reader calls First, then Value for the columns of the current
// record and Next until Eof; Value passes the field through FieldCellValue. The dataset's own
// cursor is the only position kept, so moving it elsewhere during a walk moves the table too.
// VariantCellValue applies similar conversions to values that do not come from a field.
QVariant FieldCellValue(const db::TField& field) {
  if (field.IsNull()) return {};
  switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftLongWord:
    // Every whole-number width becomes the same 64-bit type, so the receiver has one integer case
    // to handle.
    case TFieldType::ftLargeint: return QVariant::fromValue<qint64>(field.AsLargeInt());
    case TFieldType::ftBoolean: return field.AsBoolean();
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return field.AsFloat();
    case TFieldType::ftDate: return vcl::ToQDateTime(field.AsDateTime()).date();
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftTimeStampOffset: return vcl::ToQDateTime(field.AsDateTime());
    case TFieldType::ftTime:
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftGuid:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideMemo: return field.AsString();
    case TFieldType::ftUnknown:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftADT:
    case TFieldType::ftArray:
    case TFieldType::ftReference:
    case TFieldType::ftDataSet: break;
  }
  // Reached by the binary and structured types, which leave the switch through break, and by a
  // type value not listed there.
  return {};
}

QVariant VariantCellValue(const QVariant& value) {
  // A typed but null variant, such as a null QString, also becomes an untyped empty value.
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QDateTime: return value;
    case QMetaType::Float: return value.toDouble();
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong number = value.toULongLong();
      // A cast would turn values above the signed maximum negative: 9223372036854775808 goes out
      // as a double instead, at the cost of its last digits.
      if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
        return static_cast<double>(number);
      }
      return QVariant::fromValue<qint64>(static_cast<qint64>(number));
    }
    // Milliseconds are dropped from the text.
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    // A type that Qt cannot convert to a string gives an empty string here, not a null value.
    default: return value.toString();
  }
}

QStringList TDataSetTable::FieldNames() const {
  QStringList names;
  for (const db::TField* field : data_set_.Fields()) names.append(field->FieldName());
  return names;
}

void TDataSetTable::First() {
  if (data_set_.Active()) data_set_.First();
}

// Reporting a closed dataset as ended keeps a loop over the table from making a single step.
bool TDataSetTable::Eof() const { return !data_set_.Active() || data_set_.Eof(); }

void TDataSetTable::Next() {
  if (data_set_.Active()) data_set_.Next();
}

// The index follows the order of FieldNames. One outside the fields gives an empty value rather
// than an access beyond the list.
QVariant TDataSetTable::Value(int field) const {
  const db::TFields& fields = data_set_.Fields();
  if (field < 0 || field >= fields.Count()) return {};
  return FieldCellValue(*fields[field]);
}

}  // namespace tabulon::reports
