// The file names of a table and its companion files.
#include "platform/bde/table_files.h"

namespace tabulon::db {
namespace {

// The name with its extension replaced by `ext` (added when it has none).
QString WithExtension(const QString& table_name, const QString& ext) {
  const int slash = static_cast<int>(table_name.lastIndexOf(QLatin1Char('/')));
  const int dot = static_cast<int>(table_name.lastIndexOf(QLatin1Char('.')));
  if (dot < 0 || dot < slash) return table_name + ext;
  return table_name.left(dot) + ext;
}

}  // namespace

QStringList TableFileNames(const QString& table_name, TTableType type) {
  if (type == TTableType::ttDefault) type = TableTypeOfName(table_name);
  QStringList names{table_name};
  switch (type) {
    case TTableType::ttParadox: names << WithExtension(table_name, QStringLiteral(".mb")); break;
    case TTableType::ttDBase: names << WithExtension(table_name, QStringLiteral(".dbt")); break;
    case TTableType::ttFoxPro: names << WithExtension(table_name, QStringLiteral(".fpt")); break;
    case TTableType::ttASCII: names << WithExtension(table_name, QStringLiteral(".sch")); break;
    case TTableType::ttDefault: break;
  }
  return names;
}

}  // namespace tabulon::db
