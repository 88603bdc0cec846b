// Why a file could not be read or written, as a sentence for the user: the
// system errors a person must act on (a full disk, a file too large, a
// quota) in words of our own, any other in Qt's, and what a name that is
// not a regular file names instead.
#pragma once

#include <QString>

#include <sys/types.h>

namespace tabulon::vcl {

// The reason for a system error number (errno).
QString FileErrorReason(int error);
// What a name whose file type is `mode` (stat's st_mode) names when it is
// not a regular file: a folder, a named pipe, a socket, a device.
QString NotRegularFileReason(mode_t mode);

}  // namespace tabulon::vcl
