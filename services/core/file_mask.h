// Windows-style file masks: "*" matches any run of characters, "?" any one
// character; "*" and "*.*" match every name; a name without a dot is also
// tested with a dot appended, so "*." matches names without an extension
// (and "readme" still matches README). Letters
// are compared without regard to case unless asked. Pure; thread-safe.
#pragma once

#include <QString>

namespace tabulon::services {

struct FileMaskOptions {
  bool case_sensitive = false;
};

bool MatchesFileMask(const QString& file_name, const QString& mask, FileMaskOptions options = {});

// True when `masks` trimmed is empty, or when the name matches one item of
// `masks` split at ";" (items not trimmed).
bool MatchesMaskList(const QString& file_name, const QString& masks, FileMaskOptions options = {});

}  // namespace tabulon::services
