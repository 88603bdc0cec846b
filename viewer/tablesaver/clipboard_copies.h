// The table saver's clipboard copies: the whole table as delimited text
// (through the delimiter dialog and the column picker, under a wait window
// whose stop button ends the copy with the clipboard untouched), the
// current field, the current row as values separated by ";", and the
// current row as one "title = value" line per column. Each reports by a
// desktop alert. The clipboard text stays Unicode.
//
// GUI thread only. Writer errors other than a stop reach the caller.
#pragma once

#include <QString>

#include "viewer/tablesaver/save_table_with_dialog.h"

namespace tabulon::vcl {
class TDBGrid;
}

namespace tabulon::viewer {

// The whole table; the delimiter is kept in "TableSaver.ini" under the
// section `grid_id` (key "delimiter").
void SaveTableToClipboard(const TSaveSource& source, const QString& grid_id);
// The grid's selected field's display string.
void CopyFieldToClipboard(const vcl::TDBGrid* grid);
// The visible columns' non-empty values of the current row, joined by ";".
void CopyRowToClipboard(const vcl::TDBGrid* grid);
// One line per visible column: title, " = ", value (or "Null"), CR LF.
void CopyRowWithTitlesToClipboard(const vcl::TDBGrid* grid);

}  // namespace tabulon::viewer
