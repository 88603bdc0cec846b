// SaveTableWithDialog: saving a grid's table to a file. Asks for the
// target in a save dialog of thirteen file kinds (the kind and name are
// remembered per grid in "TableSaver.ini", section "TableSaverDirs"), then
// runs the column picker whose "Принять" exports (table_export.h); without
// the dialog the picker is filled and accepted at once. After a writer
// error the picker comes back until the export succeeds or is cancelled.
// GUI thread only.
#pragma once

#include <QString>

namespace tabulon::db {
class TDataSet;
}
namespace tabulon::vcl {
class TDBGrid;
}

namespace tabulon::viewer {

// What the saver writes: a grid (its data source's dataset), or a dataset
// alone (then `grid` is null).
struct TSaveSource {
  vcl::TDBGrid* grid = nullptr;
  db::TDataSet* dataset = nullptr;
};

// The save dialog's filter: the thirteen entries in their order.
[[nodiscard]] QString TableSaverFilter();

struct TSaveTableOptions {
  // Shows the save dialog (it is shown anyway when no name is given) and
  // the picker; off: the picker's columns are written at once.
  bool with_dialog = true;
};

// An empty `grid_id` is built from the grid. Messages report a missing or
// closed dataset, a missing grid and an empty name.
void SaveTableWithDialog(const TSaveSource& source, const QString& grid_id, const QString& file_name,
                         const TSaveTableOptions& options);

}  // namespace tabulon::viewer
