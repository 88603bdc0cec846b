// Script values to and from QVariant.
#include "platform/script/fs_variant.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariantList>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/rtl/date_time.h"

namespace tabulon::fs {

// Both directions switch on the value's type tag and call themselves for list elements, so nested
// lists keep their shape. A round trip can change the type: null returns as empty, a date as a
// float, and an object as an integer.
TfsValue FsValueOfVariant(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Nullptr: return TfsValue::MakeNull();
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return static_cast<int64_t>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong u = value.toULongLong();
      // 9223372036854775807 stays an integer; 9223372036854775808 would turn negative in the cast,
      // so it becomes a float, which may lose low digits.
      if (u <= static_cast<qulonglong>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
      return static_cast<double>(u);
    }
    case QMetaType::Float:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QDateTime: return vcl::FromQDateTime(value.toDateTime());
    case QMetaType::QDate: return vcl::FromQDateTime(value.toDate().startOfDay());
    case QMetaType::QTime: {
      const QTime time = value.toTime();
      // Day zero of the day numbers, so only the time's fraction remains: 18:00 gives 0.75.
      return vcl::EncodeDateTime(1899, 12, 30, time.hour(), time.minute(), time.second(), time.msec());
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      std::vector<TfsValue> elements;
      // toList() also turns a string list into variants, whose strings then take the default
      // branch.
      for (const QVariant& element : value.toList()) elements.push_back(FsValueOfVariant(element));
      return TfsValue::MakeArray(std::move(elements));
    }
    // Strings land here too; a type QVariant cannot convert yields "", not an empty value.
    default: return value.toString();
  }
}

QVariant VariantOfFsValue(const TfsValue& value) {
  switch (value.Type()) {
    case TfsValueType::Empty:
    case TfsValueType::Null: return {};
    case TfsValueType::Boolean: return value.AsBoolean();
    case TfsValueType::Integer: return static_cast<qlonglong>(value.AsInteger());
    case TfsValueType::Float: return value.AsFloat();
    case TfsValueType::String: return value.AsString();
    case TfsValueType::Object: return static_cast<uint>(value.AsHandle());
    case TfsValueType::Array: {
      QVariantList list;
      for (const TfsValue& element : value.Elements()) list.append(VariantOfFsValue(element));
      return list;
    }
  }
  // Reached only by a type outside the enumeration.
  return {};
}

}  // namespace tabulon::fs
