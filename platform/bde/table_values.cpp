// Helpers the table kinds share: file names with another extension and
// field names a kind can hold.
#include <QFileInfo>

#include "platform/bde/table_io.h"
#include "platform/db/field.h"
#include "platform/db/field_type_map.h"

namespace tabulon::bde {

// Turns a table's file name into its companion's, makes field names fit a kind's length limit
// without clashes, and pairs the fields of two datasets for copying values.
QString ReplaceExtension(const QString& file_name, const QString& extension) {
  const QFileInfo info(file_name);
  const QString suffix = info.suffix();
  // A dot file such as ".db" is all suffix, so the extension is appended (".db.mb") and the name
  // kept.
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
      // Each try cuts the original again to leave room for the number: at 10 characters
      // "CUSTOMER_NAME1" and "CUSTOMER_NAME2" both cut to "CUSTOMER_N", so the second becomes
      // "CUSTOMER_1".
      QString base = original.left(std::max<qsizetype>(1, max_chars - suffix.size()));
      while (base.size() > 1 && (base + suffix).toUtf8().size() > db::kEngineFieldNameBytes) base.chop(1);
      name = base + suffix;
    }
    out.push_back(name);
  }
  return out;
}

std::vector<db::TFieldValueCopy> FieldCopies(const db::TDataSet& from, db::TDataSet& to) {
  std::vector<db::TFieldValueCopy> copies;
  const int count = from.Fields().Count();
  copies.reserve(static_cast<size_t>(count));
  // Pairs by position, so `to` needs at least as many fields as `from`.
  for (int i = 0; i < count; ++i) copies.emplace_back(*from.Fields()[i], *to.Fields()[i]);
  return copies;
}

}  // namespace tabulon::bde
