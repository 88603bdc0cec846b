// Where grid layouts live: the module's layout folder settings, the layout
// file name of a grid, the one-time migration of old ".grd" layouts, and
// reading, writing and deleting a layout by name in the database file
// store (relative names, when a store exists) or on disk. GUI thread only
// (the store is looked up among the application's components).
#pragma once

#include <QString>

#include "platform/rtl/string_list.h"

namespace tabulon::viewer {

// The base folder of the layouts (the settings folder unless set) and the
// default folder (the same unless set); "" is a relative base, served by
// the file store.
[[nodiscard]] QString GridLayoutBaseFolder();
void SetGridLayoutBaseFolder(const QString& folder);
[[nodiscard]] QString GridLayoutDefaultFolder();
void SetGridLayoutDefaultFolder(const QString& folder);

// The layouts' folder under `base`: its "Grids" subfolder, or `base`
// itself when its last component is "Grids" (any letter case); ends in "/"
// unless empty.
[[nodiscard]] QString GridLayoutFolder(const QString& base);

struct LayoutNameParts {
  QString owner_class;  // the class of the grid's owner
  QString grid_name;
  QString variant;  // a blank variant adds nothing
};
// The layout file of a grid under `base`: "<folder><owner class>.<grid>
// [.<variant>].ini".
[[nodiscard]] QString GridLayoutFileName(const QString& base, const LayoutNameParts& parts);

// Renames the old ".grd" layouts of the base folder's layout folder to
// ".ini" (an old file beside a current one is deleted); in the store for
// a relative folder, on disk (the folder created) otherwise. Runs once per
// folder: a folder migrated last is skipped.
void MigrateGridLayouts();
// Forgets the folder migrated last (tests).
void ResetGridLayoutMigration();

// Reads a layout: from the store for a relative name it holds, else from
// the disk; false when there is none (the lines are left alone).
[[nodiscard]] bool ReadLayoutLines(const QString& file_name, vcl::TStringList& lines);
// Writes a layout: into the store for a relative name when a store exists;
// to the disk for an absolute name (with `create_folder`, its folder made
// first); a relative name without a store writes nothing. Errors raise.
struct WriteLayoutOptions {
  bool create_folder = true;
};
void WriteLayoutLines(const QString& file_name, const vcl::TStringList& lines, WriteLayoutOptions options = {});
// Deletes a layout in the store (relative names) or on disk.
void DeleteLayoutFile(const QString& file_name);

}  // namespace tabulon::viewer
