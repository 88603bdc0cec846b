// Renaming settings files of older versions.
#include "services/core/old_files.h"

#include <QDir>

namespace tabulon::services {

// Takes the list of matching files first, then renames each or deletes it when the new name
// exists.
void RenameOldExtension(const QString& folder, const QString& old_ext, const QString& new_ext) {
  QDir dir(folder);
  const QStringList old_files = dir.entryList({QLatin1Char('*') + old_ext}, QDir::Files, QDir::Name);
  for (const QString& file : old_files) {
    // Cuts by length, so ".ini" to ".cfg" turns "A.INI" into "A.cfg".
    const QString current = file.left(file.size() - old_ext.size()) + new_ext;
    if (dir.exists(current)) {
      dir.remove(file);
    } else {
      dir.rename(file, current);
    }
  }
}

}  // namespace tabulon::services
