// Helpers the table kinds share: companion file names, field names a kind
// can hold, and copying a value between two datasets' fields.
#include <QFileInfo>

#include "platform/bde/table_io.h"
#include "platform/db/blob_fields.h"
#include "platform/db/field.h"
#include "platform/db/field_type_map.h"
#include "platform/nls/code_page.h"

namespace tabulon::bde {
namespace {

using T = db::TFieldType;

bool IsDateTimeType(T type) {
  return type == T::ftDate || type == T::ftTime || type == T::ftDateTime || type == T::ftTimeStamp ||
         type == T::ftTimeStampOffset;
}

bool IsNumberType(T type) {
  switch (type) {
    case T::ftSmallint:
    case T::ftInteger:
    case T::ftWord:
    case T::ftAutoInc:
    case T::ftShortint:
    case T::ftByte:
    case T::ftLongWord:
    case T::ftLargeint:
    case T::ftFloat:
    case T::ftCurrency:
    case T::ftExtended:
    case T::ftSingle: return true;
    default: return false;
  }
}

bool IsBinaryBlob(T type) { return type == T::ftBlob || type == T::ftGraphic; }

}  // namespace

QString ReplaceExtension(const QString& file_name, const QString& extension) {
  const QFileInfo info(file_name);
  const QString suffix = info.suffix();
  if (suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix) return file_name + extension;
  return file_name.left(file_name.size() - suffix.size() - 1) + extension;
}

std::vector<QString> UniqueNames(const std::vector<QString>& names, int max_chars) {
  std::vector<QString> out;
  out.reserve(names.size());
  auto taken = [&out](const QString& name) {
    for (const QString& n : out)
      if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  for (const QString& original : names) {
    QString name = db::CutToEngineName(original.left(max_chars));
    if (name.isEmpty()) name = QStringLiteral("F");
    for (int n = 1; taken(name); ++n) {
      const QString suffix = QString::number(n);
      QString base = original.left(std::max<qsizetype>(1, max_chars - suffix.size()));
      while (base.size() > 1 && (base + suffix).toUtf8().size() > db::kEngineFieldNameBytes) base.chop(1);
      name = base + suffix;
    }
    out.push_back(name);
  }
  return out;
}

QString DecodeTableText(QByteArrayView bytes, uint32_t code_page) {
  const std::u16string text =
      nls::AnsiToUtf16(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())), code_page);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void CopyFieldValue(const db::TField& from, db::TField& to) {
  if (from.IsNull()) return;
  const T source = from.DataType();
  const T target = to.DataType();
  if (IsBinaryBlob(target) && IsBinaryBlob(source)) {
    static_cast<db::TBlobField&>(to).SetAsBytes(static_cast<const db::TBlobField&>(from).AsBytes());
  } else if (IsDateTimeType(target) && IsDateTimeType(source)) {
    to.SetAsDateTime(from.AsDateTime());
  } else if (target == T::ftBoolean && source == T::ftBoolean) {
    to.SetAsBoolean(from.AsBoolean());
  } else if (IsNumberType(target) && IsNumberType(source)) {
    const bool integral =
        target != T::ftFloat && target != T::ftCurrency && target != T::ftExtended && target != T::ftSingle;
    if (integral) {
      to.SetAsLargeInt(from.AsLargeInt());
    } else {
      to.SetAsFloat(from.AsFloat());
    }
  } else {
    to.SetAsString(from.AsString());
  }
}

}  // namespace tabulon::bde
