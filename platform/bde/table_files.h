// The files a table of each kind consists of: the table file, then its
// memo file (Paradox ".mb", dBase ".dbt", FoxPro ".fpt") or its schema
// (text tables ".sch"), named by the table's name with the extension
// replaced (added when it has none), in lower case. Callers that write a
// table under a temporary name and rename it move all of them. Pure.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/bde/table.h"

namespace tabulon::db {

// The table file first; `type` ttDefault goes by the name.
[[nodiscard]] QStringList TableFileNames(const QString& table_name, TTableType type);

}  // namespace tabulon::db
