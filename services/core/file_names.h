// File-name helpers: sanitising a text into one file-name component,
// normalising a folder to end in "/", and file names without extension.
// Paths use "/"; "\" is taken as a separator too when splitting names, so
// names written for the platform's own paths behave the same. Pure;
// thread-safe.
#pragma once

#include <QString>

namespace tabulon::services {

struct SanitizeOptions {
  bool allow_path_chars = false;  // keep ":", "\" and "/"
};
// S without one pair of equal outer quotes, then every character that is
// not a letter or digit, not one of " .$%-_@~`!(){}^#&+,;=[]'" and not an
// allowed path character replaced by "_"; the length never changes.
QString SanitizeFileName(const QString& s, SanitizeOptions options = {});

// Folder trimmed of blanks and control characters, with a trailing "/"
// added when not empty and not already ending in a separator; "" for a
// blank folder.
QString NormalizeFolder(const QString& folder);

struct FileNameOptions {
  bool keep_path = false;
};
// The file name without its extension (the last "." of the last component
// and what follows); without keep_path only the name part.
QString FileNameWithoutExt(const QString& file_name, FileNameOptions options = {});
// The extension FileNameWithoutExt leaves out, with its "."; empty when
// there is none.
QString FileNameExt(const QString& file_name);

// True for "/" and "\".
bool IsPathSeparator(QChar c);

// The last component of a name (what follows its last "/" or "\").
QString FileNamePart(const QString& file_name);

}  // namespace tabulon::services
