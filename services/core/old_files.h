// Settings files left by older versions under another extension: renaming
// them to the current one. Reads and changes the file system; no state.
#pragma once

#include <QString>

namespace tabulon::services {

// Renames every file directly in `folder` whose extension is `old_ext`
// (any letter case) to the same name with `new_ext`; an old file beside
// one of the new name is deleted instead. Failures leave the file as it
// is.
void RenameOldExtension(const QString& folder, const QString& old_ext, const QString& new_ext);

}  // namespace tabulon::services
