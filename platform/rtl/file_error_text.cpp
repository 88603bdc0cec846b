// The reasons given for failed file reads and writes.
#include "platform/rtl/file_error_text.h"

#include <QtGlobal>

#include <cerrno>

#include <sys/stat.h>

namespace tabulon::vcl {

// Maps an error number or a file mode to a sentence for the user. Both functions work only from
// the value passed in, so a caller must save errno before another call can change it.
QString FileErrorReason(int error) {
  switch (error) {
    case ENOSPC: return QStringLiteral("There is no space left on the device: the disk is full.");
    case EFBIG:
      return QStringLiteral(
          "The file is too large: it would pass the largest file size that the file system or the "
          "user's file size limit allows.");
    case EDQUOT: return QStringLiteral("The disk quota is exceeded.");
    default: return qt_error_string(error);
  }
}

// Expects a mode already known not to be a regular file's; a regular file would fall through to
// the last sentence, which would be untrue of it.
QString NotRegularFileReason(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("It is a folder, not a file.");
  if (S_ISFIFO(mode)) return QStringLiteral("It is a named pipe (FIFO), not a regular file.");
  if (S_ISSOCK(mode)) return QStringLiteral("It is a socket, not a regular file.");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("It is a device, not a regular file.");
  return QStringLiteral("It is not a regular file.");
}

}  // namespace tabulon::vcl
