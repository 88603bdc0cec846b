// Temporary folders and folder names that do not exist yet: random,
// time-stamped, GUID or counted names under a folder. Thread-safe (the
// random generator is shared under a lock).
#pragma once

#include <QString>

#include <cstdint>

namespace tabulon::services {

// How the unique part of a name is made.
enum class UniqueNameMode : uint8_t {
  kRandom = 0,     // a random number from 0 to 2147483646
  kCounter = 1,    // 1, 2, 3, ... (any mode byte other than 0, 2 and 3)
  kTimeStamp = 2,  // local time "yyyy.mm.dd.hh.nn.ss.zzz"
  kGuid = 3,       // a new GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
};
UniqueNameMode UniqueNameModeFromByte(int value);

// The system temporary folder ($TMPDIR or /tmp) in canonical form, ending
// in "/"; an attempt is made to create it, errors ignored.
QString GetSystemTempFolder();
// The temporary folder the program uses: GetSystemTempFolder.
QString GetTempFolder();

// A folder name Path + Prefix + unique part + "/" that names no existing
// folder (an existing file does not count). Path "" or "?" means the
// temporary folder; "*" is removed from Prefix. Nothing is created.
QString GetUniqueName(const QString& path, const QString& prefix, UniqueNameMode mode);

// Creates the missing parents of Path, then creates a new folder by the same
// naming: each candidate is created with a single make-directory call and
// the next candidate is taken when it exists, so two callers never get the
// same folder. Returns its name; raises vcl::EFileError when a folder
// cannot be created for another reason.
QString CreateUniqueFolder(const QString& path, const QString& prefix, UniqueNameMode mode);

}  // namespace tabulon::services
