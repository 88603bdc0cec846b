// Layout folders, names, migration and storage.
#include "viewer/grid/grid_layout_files.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include "platform/rtl/exceptions.h"
#include "services/core/app_data_folder.h"
#include "services/core/file_names.h"
#include "services/core/old_files.h"
#include "services/gui/db_files_interface.h"

namespace tabulon::viewer {
namespace {

// Turns a grid's identity into a layout file name and moves layouts between memory and storage.
// GridLayoutFolder and GridLayoutFileName build the name; whether it is relative then decides the
// route for reading, writing, deleting and migrating: the database file store or the disk. Reading
// differs in that a relative name the store does not hold is also tried on disk.
const QString kGrids = QStringLiteral("Grids");
const QString kCurrentExt = QStringLiteral(".ini");
const QString kOldExt = QStringLiteral(".grd");

// Optional, so that a folder set to "" (a relative base) differs from one never set, which falls
// back to the settings folder.
std::optional<QString> g_base_folder;
std::optional<QString> g_default_folder;
std::optional<QString> g_migrated_folder;

void MigrateInStore(const QString& folder) {
  const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
  if (!store) return;
  vcl::TStringList names;
  store->DBListFiles(folder + QStringLiteral("*") + kOldExt, names);
  for (const QString& name : names.Lines()) {
    // Checks the extension again, so a listed name that does not end in ".grd" is never renamed.
    if (!name.endsWith(kOldExt, Qt::CaseInsensitive)) continue;
    store->DBRenameFile(name, services::FileNameWithoutExt(name, {.keep_path = true}) + kCurrentExt);
  }
}

void MigrateOnDisk(const QString& folder) {
  if (QDir().mkpath(folder)) services::RenameOldExtension(folder, kOldExt, kCurrentExt);
}

}  // namespace

QString GridLayoutBaseFolder() { return g_base_folder ? *g_base_folder : services::GetAppDataFolder(); }
void SetGridLayoutBaseFolder(const QString& folder) { g_base_folder = folder; }
QString GridLayoutDefaultFolder() { return g_default_folder ? *g_default_folder : services::GetAppDataFolder(); }
void SetGridLayoutDefaultFolder(const QString& folder) { g_default_folder = folder; }

QString GridLayoutFolder(const QString& base) {
  const QString folder = services::NormalizeFolder(base);
  QString last = folder;
  while (!last.isEmpty() && services::IsPathSeparator(last.back())) last.chop(1);
  // Without a separator both searches give -1, and mid(0) below compares the whole text. For
  // "C:/Data/Grids" the cut is 7 and mid(8) is "Grids", so the folder is returned as it is.
  const qsizetype cut = std::max(last.lastIndexOf(u'/'), last.lastIndexOf(u'\\'));
  if (last.mid(cut + 1).compare(kGrids, Qt::CaseInsensitive) == 0) return folder;
  return folder + kGrids + u'/';
}

QString GridLayoutFileName(const QString& base, const LayoutNameParts& parts) {
  QString name = GridLayoutFolder(base) + parts.owner_class + u'.' + parts.grid_name;
  // Trimming serves the blank test only; a variant with outer spaces enters the name unchanged.
  if (!parts.variant.trimmed().isEmpty()) name += u'.' + parts.variant;
  return name + kCurrentExt;
}

void MigrateGridLayouts() {
  const QString folder = GridLayoutFolder(GridLayoutBaseFolder());
  if (g_migrated_folder == folder) return;
  // Noted before the work starts, so a migration that raises is not retried on the next call. Only
  // the last folder is kept: going from A to B and back to A migrates A again.
  g_migrated_folder = folder;
  if (services::IsRelativeFileName(folder)) {
    MigrateInStore(folder);
  } else {
    MigrateOnDisk(folder);
  }
}

void ResetGridLayoutMigration() { g_migrated_folder.reset(); }

bool ReadLayoutLines(const QString& file_name, vcl::TStringList& lines) {
  if (services::IsRelativeFileName(file_name)) {
    const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
    if (store && store->DBFileExists(file_name)) {
      store->DBLoadStrings(file_name, lines);
      return true;
    }
  }
  if (!QFileInfo(file_name).isFile()) return false;
  lines.LoadFromFile(file_name);
  return true;
}

void WriteLayoutLines(const QString& file_name, const vcl::TStringList& lines, WriteLayoutOptions options) {
  if (services::IsRelativeFileName(file_name)) {
    if (const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface()) {
      store->DBSaveStrings(file_name, lines);
    }
    // Returns even when there is no store, so a relative name never reaches the disk here.
    return;
  }
  if (options.create_folder) QDir().mkpath(QFileInfo(file_name).absolutePath());
  lines.SaveToFile(file_name);
}

void DeleteLayoutFile(const QString& file_name) {
  if (services::IsRelativeFileName(file_name)) {
    const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
    if (store && store->DBFileExists(file_name)) store->DBDeleteFile(file_name);
    return;
  }
  // A file that is not there is no error; one that exists but cannot be removed raises.
  if (QFileInfo(file_name).isFile() && !QFile::remove(file_name)) {
    throw vcl::EFileError(QStringLiteral("Cannot delete file \"%1\"").arg(file_name));
  }
}

}  // namespace tabulon::viewer
