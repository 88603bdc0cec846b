// Small table files for the viewers' tests: three records written by our
// own writers, as the export leaves them (client dataset packets in binary
// and XML, a dBase table), in a folder the fixture owns.
#pragma once

#include <QString>

namespace tabulon::viewer::testing {

// Writes a table of three records (ID 1..3, NAME "Name 1".."Name 3")
// in the kind its extension names: ".cds", ".xml" or ".dbf". Returns the
// full name.
QString WriteThreeRecordTable(const QString& folder, const QString& name);

// Whether any top-level window is shown.
bool AnyWindowVisible();

}  // namespace tabulon::viewer::testing
