// Column sets of the table saver's column picker, without widgets: the
// name=value lines a set file holds, the writers' column list, restoring a
// set over the picker's rows, the file names of a grid's named variants and
// the one-time conversion of old ".mem" set files.
//
// Plain functions over values; the file functions read and write the file
// system. The conversion flag is process-wide: call it from the GUI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/rtl/string_list.h"

namespace tabulon::viewer {

// One picker row as a column set sees it. `tag` is the caller's own
// identity of the row (e.g. its object's index); a restore moves it with
// the row.
struct ColumnSetRow {
  QString field_name;  // empty when the row shows no field
  QString title;
  bool marked = false;
  int tag = -1;
};

// The row number of a set key: three digits with leading zeros, more when
// the number needs them ("001", "012", "1000").
[[nodiscard]] QString ColumnSetNumber(int n);

// Three lines per row, rows numbered from 1: "ColumnNNNField=<field>",
// "ColumnNNNVisible=<1 or 0>", "ColumnNNNTitle=<title>".
[[nodiscard]] QStringList ColumnSetLines(const std::vector<ColumnSetRow>& rows);

// The writers' column list: per marked row, with F its field name and T
// its title, "F=T", F alone (T empty), T alone (F empty) or nothing (both
// empty). Unmarked rows are left out.
[[nodiscard]] QStringList ColumnSpecList(const std::vector<ColumnSetRow>& rows);

// Applies a set to the rows (rows[0] is picker row 1). For n = 1, 2, ...:
// stops at the first n that has none of the three keys and at a "Visible"
// value that is no integer; an entry without a field is skipped. Otherwise
// the first row from row n on whose field name equals the stored one
// exactly takes the stored mark (Visible not 0) and title and changes
// places with row n; a stored field no row has is passed over.
void RestoreColumnSet(const vcl::TStringList& set, std::vector<ColumnSetRow>& rows);

// Writes the rows' lines to `file_name`, creating its folder and replacing
// the file; false on any error (nothing is raised).
[[nodiscard]] bool SaveColumnSetFile(const QString& file_name, const std::vector<ColumnSetRow>& rows);
// The set file's lines; empty when it is missing or cannot be read.
[[nodiscard]] vcl::TStringList LoadColumnSetFile(const QString& file_name);

// The folder of the sets: "TableSaver/" in the settings folder.
[[nodiscard]] QString ColumnSetFolder();
// The default set of a grid: ColumnSetFolder() + grid id + ".ini".
[[nodiscard]] QString DefaultColumnSetFile(const QString& grid_id);

// The first entry of the variant list: the shared text "По умолчанию"
// between "{" and "}"; it names the default set itself.
[[nodiscard]] QString DefaultVariantEntry();
// The variants stored beside a default set "<folder><base>.ini": for each
// file "<base>.<anything>.ini" in that folder (sorted by name), its name
// less "<base>." and less the first ".ini". The default entry is not
// included.
[[nodiscard]] QStringList ListColumnSetVariants(const QString& default_file);
// The file of variant `name`: the default file's folder, its name without
// extension, ".", the name and the default file's extension.
[[nodiscard]] QString ColumnSetVariantFile(const QString& default_file, const QString& name);
// A typed variant name made safe to be part of a file name: trimmed, path
// characters and other unsafe characters replaced by "_" and the second
// "." of every ".." too. Empty when nothing is left.
[[nodiscard]] QString SafeVariantName(const QString& name);

// Converts the old ".mem" sets directly in `folder` (ending in "/"): a
// ".mem" file beside an ".ini" file of the same name is deleted, any other
// is renamed to that ".ini" name.
void ConvertOldSaverFiles(const QString& folder);
// ConvertOldSaverFiles over ColumnSetFolder(), on its first call in the run
// only.
void RenameOldSaverFiles();

}  // namespace tabulon::viewer
