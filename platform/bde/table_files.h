// The files a table of each kind consists of: the table file, then its
// memo file (Paradox ".mb", dBase ".dbt", FoxPro ".fpt") or its schema
// (text tables ".sch"), named by the table's name with the extension
// replaced (added when it has none), in lower case. The table reads and
// writes them by these names; callers that make a table elsewhere and
// move it move all of them. Pure.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/bde/table.h"

namespace tabulon::db {

// The memo file or schema of a table; `type` ttDefault goes by the name.
[[nodiscard]] QString CompanionFileName(const QString& table_name, TTableType type);
// The table file, then its companion.
[[nodiscard]] QStringList TableFileNames(const QString& table_name, TTableType type);

}  // namespace tabulon::db
