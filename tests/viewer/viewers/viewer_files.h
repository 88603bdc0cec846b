// Small table files for the viewers' tests: three records written by our
// own writers, as the export leaves them (client dataset packets in binary
// and XML, a dBase table, the desktop engine's tables), in a folder the
// fixture owns.
#pragma once

#include <QString>

#include "platform/bde/table.h"

namespace tabulon::viewer::testing {

// Writes a table of three records (ID 1..3, NAME "Name 1".."Name 3")
// in the kind its extension names: ".cds", ".xml", ".dbf" (the dBase
// dataset), ".db" or ".txt" (the desktop engine's table). Returns the full
// name.
QString WriteThreeRecordTable(const QString& folder, const QString& name);
// The same table through the desktop engine's table of `type`.
QString WriteThreeRecordBdeTable(const QString& folder, const QString& name, db::TTableType type);

// Whether any top-level window is shown.
bool AnyWindowVisible();

}  // namespace tabulon::viewer::testing
