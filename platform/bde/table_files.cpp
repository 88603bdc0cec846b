// The file names of a table and its companion file.
#include "platform/bde/table_files.h"

#include <QFile>

#include "platform/bde/table_io.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"

namespace tabulon::db {

// Settles on the one file that goes with a table, from the table's name and kind. A ttDefault kind
// is first resolved by the extension, which can give Paradox, dBase or text but not FoxPro.
QString CompanionFileName(const QString& table_name, TTableType type) {
  if (type == TTableType::ttDefault) type = TableTypeOfName(table_name);
  switch (type) {
    case TTableType::ttParadox: return bde::ReplaceExtension(table_name, QStringLiteral(".mb"));
    case TTableType::ttASCII: return bde::ReplaceExtension(table_name, QStringLiteral(".sch"));
    default: {
      // Level 4 serves dBase tables of every level, so the memo's name does not depend on the
      // level.
      const int level = type == TTableType::ttFoxPro ? dbf::kLevelFoxPro : 4;
      return QFile::decodeName(
          QByteArray::fromStdString(dbf::MemoFileNameOfLevel(QFile::encodeName(table_name).toStdString(), level)));
    }
  }
}

QStringList TableFileNames(const QString& table_name, TTableType type) {
  return {table_name, CompanionFileName(table_name, type)};
}

}  // namespace tabulon::db
