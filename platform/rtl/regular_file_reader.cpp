// TRegularFileReader: the file type is looked at by name before the file is
// opened, and again on the opened file, which is what is then read.
#include "platform/rtl/regular_file_reader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_error_text.h"

namespace tabulon::vcl {
namespace {

// The most one read call asks for (the system reads at most about 2 GiB at
// once).
constexpr int64_t kMostPerRead = int64_t{1} << 30;

[[noreturn]] void RefuseToOpen(const QString& file_name, const QString& reason) {
  throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(file_name, reason));
}

}  // namespace

TRegularFileReader::TRegularFileReader(const QString& file_name) : file_name_(file_name) {
  const QByteArray path = QFile::encodeName(file_name);
  if (path.isEmpty()) RefuseToOpen(file_name, FileErrorReason(ENOENT));
  // Opening a named pipe waits for a writer, and opening a device may act
  // on it: only a regular file is opened.
  struct stat named {};
  if (::stat(path.constData(), &named) != 0) RefuseToOpen(file_name, FileErrorReason(errno));
  if (!S_ISREG(named.st_mode)) RefuseToOpen(file_name, NotRegularFileReason(named.st_mode));
  // Without waiting, should the name have been given to a named pipe since
  // the look above; the opened file's own type is what counts.
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) RefuseToOpen(file_name, FileErrorReason(errno));
  struct stat opened {};
  const bool looked = ::fstat(fd, &opened) == 0;
  const int error = errno;
  if (!looked || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    RefuseToOpen(file_name, looked ? NotRegularFileReason(opened.st_mode) : FileErrorReason(error));
  }
  fd_ = fd;
  size_ = opened.st_size;
}

TRegularFileReader::~TRegularFileReader() { ::close(fd_); }

int64_t TRegularFileReader::ReadAt(int64_t offset, void* buffer, int64_t count) const {
  auto* into = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, into + done, static_cast<size_t>(std::min(count - done, kMostPerRead)),
                              static_cast<off_t>(offset + done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(file_name_, FileErrorReason(errno)));
    }
    done += n;
  }
  return done;
}

QByteArray ReadRegularFile(const QString& file_name, int64_t max_bytes) {
  const TRegularFileReader reader(file_name);
  if (reader.Size() > max_bytes) {
    throw EFileError(QStringLiteral("Cannot open file \"%1\". The file is too large").arg(file_name));
  }
  QByteArray bytes(static_cast<qsizetype>(reader.Size()), Qt::Uninitialized);
  bytes.truncate(static_cast<qsizetype>(reader.ReadAt(0, bytes.data(), reader.Size())));
  return bytes;
}

}  // namespace tabulon::vcl
