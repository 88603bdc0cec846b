// TRegularFileReader: a file opened for reading only when it is a regular
// file, so that a named pipe, a device, a socket or a folder is refused
// before anything could wait on it or act on its opening; read by position.
// Errors raise EFileError with the file's name and the reason.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tabulon::vcl {

class TRegularFileReader {
 public:
  // Opens `file_name` (symbolic links followed). Raises EFileError when it
  // is missing, names no regular file, or cannot be opened (no rights).
  explicit TRegularFileReader(const QString& file_name);
  ~TRegularFileReader();
  TRegularFileReader(const TRegularFileReader&) = delete;
  TRegularFileReader& operator=(const TRegularFileReader&) = delete;

  // The file's size when it was opened.
  int64_t Size() const { return size_; }
  // Reads up to `count` bytes from `offset` into `buffer` and returns how
  // many it read: fewer than `count` only at the end of the file. Raises
  // EFileError when the system cannot read the file.
  [[nodiscard]] int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const;

 private:
  QString file_name_;
  int fd_ = -1;
  int64_t size_ = 0;
};

// The whole of the regular file `file_name`, refused before it is read
// when it holds more than `max_bytes`: EFileError "Cannot open file
// "<name>". The file is too large", or the reader's errors.
[[nodiscard]] QByteArray ReadRegularFile(const QString& file_name, int64_t max_bytes);

}  // namespace tabulon::vcl
