// Writing a file whole by replacing it: the bytes go to a new file beside
// the target, which takes the target's permissions (and its owner and group
// where the user may give them), are flushed to the disk, and the new file
// is renamed over the target. A failed write leaves the target as it was
// and no new file behind.
#pragma once

#include <QByteArray>
#include <QString>

namespace tabulon::vcl {

// Makes `bytes` the whole contents of `file_name`. A symbolic link is
// followed: the file it names is replaced, the link stays. Raises
// EFileError naming the file and the reason: a full disk, a file too large
// for the file system or the file size limit, no rights, a name that is
// not a regular file.
void ReplaceFileContents(const QString& file_name, const QByteArray& bytes);

// The same for a file a writer made beside the target itself (a table, its
// memo file): preparing gives `written` the owner, group and permissions of
// the file `file_name` names (a symbolic link followed) when it exists and
// flushes it to the disk; committing renames it over that file. Both raise
// EFileError naming `file_name`, and neither removes `written`: a writer of
// several files prepares them all before it commits any, so a failure
// leaves every target as it was.
struct TPreparedReplacement {
  QByteArray written;  // local path of the new file
  QByteArray target;   // local path of the file it replaces
};
// A new empty file with a name of its own beside the file `file_name`
// names (a symbolic link followed), for a writer that streams into it
// before preparing it; raises EFileError.
[[nodiscard]] QString CreateFileBeside(const QString& file_name);
[[nodiscard]] TPreparedReplacement PrepareReplacement(const QString& written, const QString& file_name);
void CommitReplacement(const TPreparedReplacement& replacement, const QString& file_name);

}  // namespace tabulon::vcl
