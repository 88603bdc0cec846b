// ReplaceFileContents: a new file beside the target with a name of its own,
// written, flushed and renamed over the target; on any failure it is
// removed again.
#include "platform/rtl/replace_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_error_text.h"

namespace tabulon::vcl {
namespace {

constexpr qsizetype kMostPerWrite = qsizetype{1} << 30;
constexpr int kMostLinksFollowed = 40;
constexpr int kNameTries = 100;

[[noreturn]] void Fail(const char* what, const QString& file_name, const QString& reason) {
  throw EFileError(QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), file_name, reason));
}

// The file a save to `file_name` replaces: the end of a chain of symbolic
// links (also when that file does not exist yet), else the name itself.
QString FileToReplace(const QString& file_name) {
  QFileInfo info(file_name);
  for (int i = 0; i < kMostLinksFollowed && info.isSymLink(); ++i) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? file_name : info.filePath();
}

// Creates a new file with a name of its own beside `target` (the target's
// name and a random suffix); the file descriptor, or -1 with errno set.
int CreateBeside(const QString& target, QByteArray* temp_path) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    QByteArray path = QFile::encodeName(target) + '.';
    for (int i = 0; i < 6; ++i) path += kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters} - 1)];
    // 0666 as any new file: the user's umask takes its share.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      *temp_path = path;
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

// Writes all of `bytes`, flushes them to the disk and closes `fd`; 0, or
// the error number of the first failure (the descriptor is closed then
// too).
int WriteAndClose(int fd, const QByteArray& bytes) {
  int error = 0;
  for (qsizetype done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n =
        ::write(fd, bytes.constData() + done, static_cast<size_t>(std::min(bytes.size() - done, kMostPerWrite)));
    if (n > 0) {
      done += n;
    } else if (n == 0) {
      error = EIO;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  // A file system that places blocks late reports a full disk only here.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

// Whether the file to replace exists (then in `existing`); raises when it
// cannot be replaced (no name, not a regular file, unreadable folder).
bool StatTarget(const QByteArray& target_path, const QString& file_name, struct stat* existing) {
  if (target_path.isEmpty()) Fail("Cannot create file", file_name, FileErrorReason(ENOENT));
  const bool replaces = ::stat(target_path.constData(), existing) == 0;
  if (!replaces && errno != ENOENT) Fail("Cannot create file", file_name, FileErrorReason(errno));
  if (replaces && !S_ISREG(existing->st_mode))
    Fail("Cannot create file", file_name, NotRegularFileReason(existing->st_mode));
  return replaces;
}

// Gives the new file `fd` the replaced file's owner and group first (a
// change of owner clears set-id bits), then its permissions. A user who may
// not give the file away may still give it a group of theirs; else the new
// file stays the user's own. 0 or the error number.
int TakeOwnership(int fd, const struct stat& existing) {
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    // Neither is allowed: the new file keeps the user's own.
  }
  return ::fchmod(fd, existing.st_mode & 07777) != 0 ? errno : 0;
}

}  // namespace

void ReplaceFileContents(const QString& file_name, const QByteArray& bytes) {
  const QString target = FileToReplace(file_name);
  const QByteArray target_path = QFile::encodeName(target);
  struct stat existing {};
  const bool replaces = StatTarget(target_path, file_name, &existing);

  QByteArray temp_path;
  const int fd = CreateBeside(target, &temp_path);
  if (fd < 0) Fail("Cannot create file", file_name, FileErrorReason(errno));
  int error = replaces ? TakeOwnership(fd, existing) : 0;
  if (error == 0) {
    error = WriteAndClose(fd, bytes);
  } else {
    ::close(fd);
  }
  if (error == 0 && ::rename(temp_path.constData(), target_path.constData()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_path.constData());
    Fail("Cannot write file", file_name, FileErrorReason(error));
  }
}

QString CreateFileBeside(const QString& file_name) {
  const QString target = FileToReplace(file_name);
  if (target.isEmpty()) Fail("Cannot create file", file_name, FileErrorReason(ENOENT));
  QByteArray temp_path;
  const int fd = CreateBeside(target, &temp_path);
  if (fd < 0) Fail("Cannot create file", file_name, FileErrorReason(errno));
  ::close(fd);
  return QFile::decodeName(temp_path);
}

TPreparedReplacement PrepareReplacement(const QString& written, const QString& file_name) {
  TPreparedReplacement replacement{QFile::encodeName(written), QFile::encodeName(FileToReplace(file_name))};
  struct stat existing {};
  const bool replaces = StatTarget(replacement.target, file_name, &existing);
  const int fd = ::open(replacement.written.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail("Cannot write file", file_name, FileErrorReason(errno));
  int error = replaces ? TakeOwnership(fd, existing) : 0;
  if (error == 0) {
    error = WriteAndClose(fd, QByteArray());  // nothing more to write: flushed and closed
  } else {
    ::close(fd);
  }
  if (error != 0) Fail("Cannot write file", file_name, FileErrorReason(error));
  return replacement;
}

void CommitReplacement(const TPreparedReplacement& replacement, const QString& file_name) {
  if (::rename(replacement.written.constData(), replacement.target.constData()) != 0)
    Fail("Cannot write file", file_name, FileErrorReason(errno));
}

}  // namespace tabulon::vcl
